qvo_bench(bench_trace_load trace_load.cpp DEPS plomar_trace)
