qvo_bench(bench_ui_list_scroll ui_list_scroll.cpp DEPS plomar_ui)
