qvo_bench(bench_stream_plots stream_plots.cpp DEPS plomar_viewers)
