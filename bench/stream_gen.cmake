qvo_bench(bench_stream_gen stream_gen.cpp DEPS nelvo_backend)
