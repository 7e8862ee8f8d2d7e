qvo_bench(bench_export export.cpp DEPS nelvo_backend)
