qvo_bench(bench_monitor_list monitor_list.cpp DEPS nelvo_backend)
