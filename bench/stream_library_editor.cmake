qvo_bench(bench_stream_library_editor stream_library_editor.cpp DEPS plomar_tools)
if(TARGET bench_stream_library_editor)
  qvo_use_wx(bench_stream_library_editor)
endif()
