qvo_bench(bench_model_frames model_frames.cpp DEPS plomar_model)
