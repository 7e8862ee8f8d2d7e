qvo_bench(bench_monitor_paint monitor_paint.cpp DEPS nelvo_gui)
