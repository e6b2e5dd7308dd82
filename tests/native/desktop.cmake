# The desktop side: opening files with the window program, the installed tree, the Debian package
# and the three desktop validators.
if(TARGET lintora_shell_core)
  add_executable(open_files_test ${CMAKE_CURRENT_LIST_DIR}/shell/open_files_test.cpp)
  target_link_libraries(open_files_test PRIVATE lintora_shell_core GTest::gtest_main)
  gtest_discover_tests(open_files_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 60)
endif()

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(LINTORA_DESKTOP_TESTS ${PROJECT_SOURCE_DIR}/tests/packaging/desktop_tests.py)
  set(LINTORA_DESKTOP_TEST_ARGS --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
      --version ${PROJECT_VERSION})
  # Exit code 77 means the tool the test needs is missing (named in the output).
  foreach(check install_tree desktop_entry appstream deb_lintian)
    add_test(NAME desktop.${check} COMMAND ${Python3_EXECUTABLE} ${LINTORA_DESKTOP_TESTS} ${check} ${LINTORA_DESKTOP_TEST_ARGS})
    set_tests_properties(desktop.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endforeach()
  # Building the package strips and scans every program; not at the same time as the tree test's install.
  set_tests_properties(desktop.deb_lintian desktop.install_tree PROPERTIES RESOURCE_LOCK lintora_install)
endif()
