# Tests of the desktop program's parts that need no display (built with the program only).
if(TARGET lintora_shell_core)
  add_executable(shell_core_test ${CMAKE_CURRENT_LIST_DIR}/shell/shell_core_test.cpp)
  target_link_libraries(shell_core_test PRIVATE lintora_shell_core ${LINTORA_ALL_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(shell_core_test PRIVATE LINTORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(shell_core_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# The ordered command worker of the window (no display needed).
if(TARGET lintora_shell_core)
  add_executable(command_worker_test ${CMAKE_CURRENT_LIST_DIR}/shell/command_worker_test.cpp)
  target_link_libraries(command_worker_test PRIVATE lintora_shell_core GTest::gtest_main)
  gtest_discover_tests(command_worker_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# Cutting large answers into slices for the page (no display needed).
if(TARGET lintora_shell_core)
  add_executable(answer_slices_test ${CMAKE_CURRENT_LIST_DIR}/shell/answer_slices_test.cpp)
  target_link_libraries(answer_slices_test PRIVATE lintora_shell_core GTest::gtest_main)
  gtest_discover_tests(answer_slices_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# The answer folder large answers take to the page's process (no display needed).
if(TARGET lintora_shell_core)
  add_executable(answer_drop_test ${CMAKE_CURRENT_LIST_DIR}/shell/answer_drop_test.cpp)
  target_link_libraries(answer_drop_test PRIVATE lintora_shell_core GTest::gtest_main)
  target_include_directories(answer_drop_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  gtest_discover_tests(answer_drop_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# Font stacks of the served style sheet (fontconfig, no display needed).
if(TARGET lintora_shell_core)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  add_executable(font_stacks_test ${CMAKE_CURRENT_LIST_DIR}/shell/font_stacks_test.cpp)
  target_link_libraries(font_stacks_test PRIVATE lintora_shell_core PkgConfig::FONTCONFIG GTest::gtest_main)
  gtest_discover_tests(font_stacks_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# GL or CPU drawing for the web view (no display needed).
if(TARGET lintora_shell_core)
  add_executable(drawing_mode_test ${CMAKE_CURRENT_LIST_DIR}/shell/drawing_mode_test.cpp)
  target_link_libraries(drawing_mode_test PRIVATE lintora_shell_core GTest::gtest_main)
  gtest_discover_tests(drawing_mode_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()
