qvo_bench(bench_index_files index_files.cpp DEPS nelvo_backend)
