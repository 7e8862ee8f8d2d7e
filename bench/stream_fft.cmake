qvo_bench(bench_stream_fft stream_fft.cpp DEPS plomar_trace)
