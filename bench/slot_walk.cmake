qvo_bench(bench_slot_walk slot_walk.cpp DEPS nelvo_views)
