qvo_bench(bench_gpi_view gpi_view.cpp DEPS plomar_trace)
