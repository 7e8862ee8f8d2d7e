qvo_bench(bench_bra_file bra_file.cpp DEPS plomar_generation)
