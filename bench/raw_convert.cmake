qvo_bench(bench_raw_convert raw_convert.cpp DEPS nelvo_backend)
