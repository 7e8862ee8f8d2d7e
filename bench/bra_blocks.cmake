qvo_bench(bench_bra_blocks bra_blocks.cpp DEPS plomar_trace)
