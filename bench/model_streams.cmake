qvo_bench(bench_model_streams model_streams.cpp DEPS plomar_model)
