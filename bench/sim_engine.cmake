# The simulated unit's bus side, built from its sources: its symbols are not
# exported from the unit library.
if(TARGET nelvo_backend AND TARGET platform)
  add_executable(bench_sim_engine sim_engine.cpp ${CMAKE_SOURCE_DIR}/sim/engine.cpp ${CMAKE_SOURCE_DIR}/sim/unit.cpp
                                  ${CMAKE_SOURCE_DIR}/sim/pic.cpp)
  target_link_libraries(bench_sim_engine PRIVATE nelvo_backend platform nelvo_unit_api)
endif()
