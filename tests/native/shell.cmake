# Tests of the desktop program's parts that need no display (built with the program only).
if(NOT TARGET lintora_shell_core)
  return()
endif()

# One test program from shell/<name>.cpp, linked with the shell's core and the libraries given.
function(lintora_shell_test name)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shell/${name}.cpp)
  target_link_libraries(${name} PRIVATE lintora_shell_core ${ARGN} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

lintora_shell_test(shell_core_test ${LINTORA_ALL_LIBS} GTest::gmock)
target_compile_definitions(shell_core_test PRIVATE LINTORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The ordered command worker of the window.
lintora_shell_test(command_worker_test)

# Cutting large answers into slices for the page.
lintora_shell_test(answer_slices_test)

# The answer folder large answers take to the page's process.
lintora_shell_test(answer_drop_test)
target_include_directories(answer_drop_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# Font stacks of the served style sheet (fontconfig).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
lintora_shell_test(font_stacks_test PkgConfig::FONTCONFIG)

# GL or CPU drawing for the web view.
lintora_shell_test(drawing_mode_test)
