# The desktop program: GTK 3 window, WebKitGTK 4.1 web view, page files embedded at build time.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# Every file under page/ becomes part of the asset table; adding a file re-runs the glob.
file(GLOB_RECURSE LINTORA_PAGE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/page/*)
set(LINTORA_PAGE_ASSETS ${CMAKE_CURRENT_BINARY_DIR}/page_assets.cpp)
# The page's build settings (support mailbox, the maker's site) as a generated module js/bridge/config.js.
set(LINTORA_PAGE_GEN ${CMAKE_CURRENT_BINARY_DIR}/page_gen)
configure_file(${PROJECT_SOURCE_DIR}/page/js/bridge/config.js.in ${LINTORA_PAGE_GEN}/js/bridge/config.js @ONLY)
# The window loads the page as one module and one style sheet (the modules joined at build time).
set(LINTORA_PAGE_BUNDLE ${CMAKE_CURRENT_BINARY_DIR}/page_bundle)
add_custom_command(
  OUTPUT ${LINTORA_PAGE_BUNDLE}/js/page.bundle.js ${LINTORA_PAGE_BUNDLE}/index.html ${LINTORA_PAGE_BUNDLE}/page.css
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PROJECT_SOURCE_DIR}/page -DOUT_DIR=${LINTORA_PAGE_BUNDLE}
          -P ${PROJECT_SOURCE_DIR}/tools/bundle_page.cmake
  DEPENDS ${LINTORA_PAGE_FILES} ${PROJECT_SOURCE_DIR}/tools/bundle_page.cmake
  COMMENT "Joining the page's modules"
  VERBATIM)
add_custom_command(
  OUTPUT ${LINTORA_PAGE_ASSETS}
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PROJECT_SOURCE_DIR}/page -DGEN_DIR=${LINTORA_PAGE_GEN}
          -DBUNDLE_DIR=${LINTORA_PAGE_BUNDLE} -DOUT=${LINTORA_PAGE_ASSETS} -P ${PROJECT_SOURCE_DIR}/tools/embed_page.cmake
  DEPENDS ${LINTORA_PAGE_FILES} ${LINTORA_PAGE_GEN}/js/bridge/config.js ${LINTORA_PAGE_BUNDLE}/js/page.bundle.js
          ${PROJECT_SOURCE_DIR}/tools/embed_page.cmake
  COMMENT "Embedding the page files"
  VERBATIM)

# The parts of the shell without GTK, the embedded page included (covered by native tests).
add_library(lintora_shell_core STATIC
  answer_drop.cpp
  answer_slices.cpp
  command_worker.cpp
  dialog_options.cpp
  drawing_mode.cpp
  drop_paths.cpp
  font_stacks.cpp
  open_files.cpp
  message_head.cpp
  message_parts.cpp
  setup_step.cpp
  shell_config.cpp
  worker_pool.cpp
  ${LINTORA_PAGE_ASSETS}
)
target_include_directories(lintora_shell_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lintora_shell_core
  PUBLIC lintora::core Threads::Threads
  PRIVATE lintora::platform lintora::network lintora::encoding PkgConfig::GIO PkgConfig::FONTCONFIG)

add_executable(lintora
  app_window.cpp
  bridge.cpp
  bridge_script.cpp
  file_dialogs.cpp
  main_thread.cpp
  open_route.cpp
  page_channel.cpp
  shell_main.cpp
  window_close.cpp
  window_drop.cpp
)
target_link_libraries(lintora PRIVATE lintora_shell_core lintora::app lintora::core lintora::platform lintora::network lintora::media
                                      PkgConfig::GTK3 PkgConfig::WEBKIT)

# The extension the web process loads (every module in its folder): it reads large answers from
# the window's answer folder. Built next to the program, installed under the library folder; the
# program looks in both places.
pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(lintora-web-extension MODULE web_extension.cpp answer_drop.cpp)
target_include_directories(lintora-web-extension PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(lintora-web-extension PRIVATE PkgConfig::WEBKIT_EXTENSION)
set_target_properties(lintora-web-extension PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/web-extensions
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(lintora lintora-web-extension)
include(GNUInstallDirs)
# installed there by cmake/Install.cmake
file(RELATIVE_PATH LINTORA_WEB_EXTENSION_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/lintora/web-extensions)
target_compile_definitions(lintora PRIVATE LINTORA_WEB_EXTENSION_FROM_BIN="${LINTORA_WEB_EXTENSION_FROM_BIN}")

# Test helper for the end-to-end tests: drags files onto the window through X (XTest) the way a
# file manager does, so the window's own drag-and-drop path is exercised.
if(LINTORA_BUILD_TESTS)
  pkg_check_modules(XTST QUIET IMPORTED_TARGET xtst x11)
  if(XTST_FOUND)
    add_executable(lintora-drag-source ${PROJECT_SOURCE_DIR}/tests/e2e/tools/drag_source.c)
    target_link_libraries(lintora-drag-source PRIVATE PkgConfig::GTK3 PkgConfig::XTST)
    # Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    add_executable(lintora-close-request ${PROJECT_SOURCE_DIR}/tests/e2e/tools/close_request.c)
    target_link_libraries(lintora-close-request PRIVATE PkgConfig::XTST)
  endif()
endif()
