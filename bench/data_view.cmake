qvo_bench(bench_data_view data_view.cpp DEPS nelvo_views)
