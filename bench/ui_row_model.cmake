qvo_bench(bench_ui_row_model ui_row_model.cpp DEPS plomar_ui_core)
