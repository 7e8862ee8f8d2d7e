# Helpers shared by every folder: a library per folder, one test executable
# per library, and precompiled wx headers shared by all GUI targets.

# qvo_library(<name> [SHARED] [GUI] [DEPS <targets>...])
# Builds every *.cpp of the calling folder into library <name>. Headers are
# included from the repository root: #include "platform/files.h".
function(qvo_library name)
  cmake_parse_arguments(ARG "SHARED;GUI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_GUI)
    qvo_use_wx(${name})
  endif()
endfunction()

# Links wx and reuses one precompiled header for every GUI target.
function(qvo_use_wx target)
  target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES})
  target_include_directories(${target} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${target} PUBLIC ${wxWidgets_DEFINITIONS})
  # Programs are built position-independent as executables (-fPIE), libraries
  # as shared code (-fPIC): each kind reuses a header compiled its own way.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(pch qvo_wx_pch_exe)
  else()
    set(pch qvo_wx_pch)
  endif()
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()

# qvo_test_suite(<name> [GUI] [DEPS <targets>...] [PROPERTIES <test properties>...])
# One GoogleTest executable from every *.cpp of the calling test folder.
# GUI suites run each test on a display of its own (see qvo_gui_tests).
# PROPERTIES are given to every test of the suite (e.g. FIXTURES_REQUIRED).
function(qvo_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  foreach(dep ${ARG_DEPS})
    if(NOT TARGET ${dep})
      return()
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} qvo_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    qvo_use_wx(${name})
    qvo_gui_tests(${name} PROPERTIES ${ARG_PROPERTIES})
  else()
    qvo_sharded_tests(${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# qvo_sharded_tests(<executable> [PROPERTIES <test properties>...])
# A headless suite runs as a few tests, each a share of its cases in one
# process: starting an instrumented executable costs more than most cases,
# and a process per case made the test run several times longer. Run one
# case with the executable's --gtest_filter.
function(qvo_sharded_tests name)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(shards 3)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${name}.${number}of${shards})
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
                         ${ARG_PROPERTIES})
  endforeach()
endfunction()

# qvo_gui_tests(<executable> [PROPERTIES <test properties>...])
# The tests of an executable that opens windows. Each test runs on an X
# server of its own (tools/with-own-display), so they run side by side like
# all others and never share a pointer or the keyboard focus.
function(qvo_gui_tests name)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tools/with-own-display")
  # GTK keeps caches alive until exit; leak reports there are not ours.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" LABELS gui ${ARG_PROPERTIES})
endfunction()

# Suites that load the simulated unit by name, as the analyzer does.
function(qvo_use_sim target)
  if(TARGET ${target} AND TARGET sim)
    target_compile_definitions(${target} PRIVATE QVO_SIM_LIBRARY="$<TARGET_FILE:sim>")
    add_dependencies(${target} sim)
  endif()
endfunction()
