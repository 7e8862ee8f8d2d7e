qvo_bench(bench_decode decode.cpp DEPS nelvo_backend)
