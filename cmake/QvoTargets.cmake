# Helpers shared by every folder: a library per folder, one test executable
# per library, and precompiled wx headers shared by all GUI targets.

# qvo_library(<name> [SHARED] [GUI] [SUBFOLDERS <folders>...] [DEPS <targets>...])
# Builds every *.cpp of the calling folder, and of the SUBFOLDERS named, into
# library <name>. Headers are included from the repository root:
# #include "platform/files.h".
function(qvo_library name)
  cmake_parse_arguments(ARG "SHARED;GUI" "" "DEPS;SUBFOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(sub ${ARG_SUBFOLDERS})
    file(GLOB sub_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp")
    list(APPEND sources ${sub_sources})
  endforeach()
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
  qvo_unity(${name})
  if(ARG_GUI)
    qvo_use_wx(${name})
  endif()
endfunction()

# Compiles the sources of <target> a batch at a time (QVO_UNITY_BUILD), so
# each batch reads the standard, gtest and wx headers once. Files of a batch
# share one translation unit: helpers in anonymous namespaces need names of
# their own, and a file that cannot share is marked SKIP_UNITY_BUILD_INCLUSION.
function(qvo_unity target)
  if(QVO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QVO_UNITY_BATCH_SIZE})
    # A batch includes its files as headers, and gcc then warns of a test
    # fixture in an anonymous namespace that it never warns of in a .cpp.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    # Once the folder has added all its sources to the target (a deferred
    # call reads its arguments only then, hence the EVAL).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qvo_unity_skip_x11 [[${target}]])")
  endif()
endfunction()

# The X11 headers define None, Bool, Status and more as macros, which break
# the gtest and wx headers of any file after them: such files compile alone.
function(qvo_unity_skip_x11 target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE)
    file(STRINGS "${path}" x11 REGEX "^#include <X11/" LIMIT_COUNT 1)
    if(x11)
      set_property(SOURCE "${path}" PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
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
    qvo_gui_sanitizer(${target})
  endif()
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()

# GUI libraries (and the precompiled header they share) are compiled without
# the sanitizers' instrumentation unless QVO_SANITIZE_GUI is on.
function(qvo_gui_sanitizer target)
  if(QVO_SANITIZE AND NOT QVO_SANITIZE_GUI)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${QVO_SANITIZE_FLAGS})
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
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
  qvo_unity(${name})
  target_compile_definitions(${name} PRIVATE QVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    qvo_use_wx(${name})
    qvo_gui_tests(${name} PROPERTIES ${ARG_PROPERTIES})
  else()
    target_precompile_headers(${name} REUSE_FROM qvo_test_pch)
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
  # GTK keeps caches alive until exit; leak reports there are not ours. The
  # longest window walks take minutes on a quiet machine and several times
  # that with every core busy: a case gets 25 minutes before it counts as hung.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" LABELS gui TIMEOUT 1500
                                  ${ARG_PROPERTIES})
endfunction()

# Suites that load the simulated unit by name, as the analyzer does.
function(qvo_use_sim target)
  if(TARGET ${target} AND TARGET sim)
    target_compile_definitions(${target} PRIVATE QVO_SIM_LIBRARY="$<TARGET_FILE:sim>")
    add_dependencies(${target} sim)
  endif()
endfunction()
