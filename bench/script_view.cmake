qvo_bench(bench_script_view script_view.cpp DEPS plomar_tools)
if(TARGET bench_script_view)
  qvo_use_wx(bench_script_view)
endif()
