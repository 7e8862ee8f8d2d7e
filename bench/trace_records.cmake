qvo_bench(bench_trace_records trace_records.cpp DEPS nelvo_backend)
