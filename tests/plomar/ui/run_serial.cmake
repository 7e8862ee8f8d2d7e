# Included by CTest after the discovered test list of test_plomar_ui.
if(DEFINED test_plomar_ui_TESTS AND test_plomar_ui_TESTS)
  set_tests_properties(${test_plomar_ui_TESTS} PROPERTIES RUN_SERIAL TRUE)
endif()
