qvo_bench(bench_register_views register_views.cpp DEPS nelvo_views)
