qvo_bench(bench_compile compile.cpp DEPS nelvo_backend)
