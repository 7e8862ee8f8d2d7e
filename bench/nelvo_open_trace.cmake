qvo_bench(bench_nelvo_open_trace nelvo_open_trace.cpp DEPS nelvo_gui)
if(TARGET bench_nelvo_open_trace AND TARGET sim)
  target_compile_definitions(bench_nelvo_open_trace PRIVATE QVO_SIM_LIBRARY="$<TARGET_FILE:sim>"
                             QVO_BIT_FILE="${PROJECT_SOURCE_DIR}/nelvo/data/qvo.bit")
  add_dependencies(bench_nelvo_open_trace sim)
endif()
