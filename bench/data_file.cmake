qvo_bench(bench_data_file data_file.cpp DEPS plomar_generation)
