qvo_bench(bench_frame_view frame_view.cpp DEPS plomar_viewers)
if(TARGET bench_frame_view)
  qvo_use_wx(bench_frame_view)
endif()
