qvo_bench(bench_filter_search filter_search.cpp DEPS nelvo_views)
