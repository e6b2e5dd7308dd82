# Joins the page's modules into one script and its style sheets into one file, so the window loads
# the page in four requests instead of fifty. The joined script is a classic one at the end of the
# body: it runs as soon as the markup before it is parsed, ahead of the first paint, where a module
# would run only after it (a paint of the whole page that costs the window a good part of its
# start). The source modules stay as they are (the page tests import them); the window serves, at
# each module's own path, a small module that hands out the same objects from the joined script, so
# a later import('./js/workflow/state.js') sees the page's live state.
#
#   cmake -DPAGE_DIR=<page> -DOUT_DIR=<dir> -P bundle_page.cmake
#
# The modules are those main.js reaches through its imports, each after the modules it imports
# (the page has no import cycle; a page test keeps it so). Each module runs inside its own
# function, in strict mode as a module does, so top-level names of different modules cannot clash;
# its imports become reads of the modules already run. Only the forms the page uses are accepted:
# `import { a, b as c } from './x.js';` and `export function|async function|class|const NAME`.
# Anything else stops the build.
cmake_minimum_required(VERSION 3.25)

if(NOT PAGE_DIR OR NOT OUT_DIR)
  message(FATAL_ERROR "bundle_page.cmake needs PAGE_DIR and OUT_DIR")
endif()

set(_bundle_name "js/page.bundle.js")
# The window property (read-only, not enumerable) through which the joined script hands out the modules.
set(_page_global "__kvPage")
set(_css_name "page.css")

file(READ "${PAGE_DIR}/index.html" _html)

set(_entry_tag "<script type=\"module\" src=\"main.js\"></script>")
string(FIND "${_html}" "${_entry_tag}" _entry_at)
if(_entry_at LESS 0)
  message(FATAL_ERROR "bundle_page: index.html has no ${_entry_tag}")
endif()

# The page-relative path of the module named by one import statement of a module in folder dir.
function(_import_target dir imp out)
  string(REGEX REPLACE "^import {([^}]*)} from '([^']+)'$" "\\2" _from "${imp}")
  if(dir STREQUAL "")
    set(_target "${_from}")
  else()
    set(_target "${dir}/${_from}")
  endif()
  cmake_path(NORMAL_PATH _target)
  set(${out} "${_target}" PARENT_SCOPE)
endfunction()

# The page-relative paths a module imports (matched without the semicolon: a CMake list would split there).
function(_imports_of mod out)
  file(READ "${PAGE_DIR}/${mod}" _text)
  get_filename_component(_dir "${mod}" DIRECTORY)
  string(REGEX MATCHALL "import {[^}]*} from '[^']+'" _imports "${_text}")
  set(_deps "")
  foreach(_imp IN LISTS _imports)
    _import_target("${_dir}" "${_imp}" _target)
    list(APPEND _deps "${_target}")
  endforeach()
  set(${out} "${_deps}" PARENT_SCOPE)
endfunction()

# Every module after the modules it imports, starting from main.js.
set_property(GLOBAL PROPERTY KV_ORDER "")
set_property(GLOBAL PROPERTY KV_OPEN "")
function(_visit mod)
  get_property(_order GLOBAL PROPERTY KV_ORDER)
  if(mod IN_LIST _order)
    return()
  endif()
  get_property(_open GLOBAL PROPERTY KV_OPEN)
  if(mod IN_LIST _open)
    message(FATAL_ERROR "bundle_page: import cycle through ${mod}")
  endif()
  if(NOT EXISTS "${PAGE_DIR}/${mod}")
    message(FATAL_ERROR "bundle_page: no page module ${mod}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_OPEN "${mod}")
  _imports_of("${mod}" _deps)
  foreach(_d IN LISTS _deps)
    _visit("${_d}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KV_ORDER "${mod}")
endfunction()
_visit("main.js")
get_property(_modules GLOBAL PROPERTY KV_ORDER)

# A JavaScript name for a module's exports object: js/workflow/state.js -> __kv_js_workflow_state.
function(_module_var path out)
  string(REGEX REPLACE "\\.js$" "" _v "${path}")
  string(MAKE_C_IDENTIFIER "${_v}" _v)
  set(${out} "__kv_${_v}" PARENT_SCOPE)
endfunction()

set(_done "")
set(_bundle "// Generated from the page's modules by tools/bundle_page.cmake. Do not edit.\n(() => {\n'use strict';\n")
set(_facades "")
# The modules' exports, taken by the module served at each module's path: set before the entry runs.
function(_hand_out out)
  set(_exported "")
  foreach(_m IN LISTS ARGN)
    _module_var("${_m}" _v)
    list(APPEND _exported "${_v}")
  endforeach()
  list(JOIN _exported ", " _exported)
  set(${out} "\n// every module's exports, for the modules served at their own paths\nObject.defineProperty(window, '${_page_global}', { value: Object.freeze({ ${_exported} }) });\n" PARENT_SCOPE)
endfunction()

foreach(_mod IN LISTS _modules)
  file(READ "${PAGE_DIR}/${_mod}" _text)
  get_filename_component(_dir "${_mod}" DIRECTORY)

  # Imports: each must name a module already in the bundle.
  string(REGEX MATCHALL "import {[^}]*} from '[^']+'" _imports "${_text}")
  foreach(_imp IN LISTS _imports)
    string(REGEX REPLACE "^import {([^}]*)} from '([^']+)'$" "\\1" _names "${_imp}")
    _import_target("${_dir}" "${_imp}" _target)
    if(NOT _target IN_LIST _done)
      message(FATAL_ERROR "bundle_page: ${_mod} imports ${_target} before it is bundled")
    endif()
    _module_var("${_target}" _var)
    string(REGEX REPLACE "([A-Za-z_$][A-Za-z0-9_$]*)[ \t\n]+as[ \t\n]+" "\\1: " _names "${_names}")
    string(REPLACE "${_imp};" "const {${_names}} = ${_var};" _text "${_text}")
  endforeach()
  # Dynamic imports resolve against the joined script's folder, not the module's own: rewrite them.
  string(REGEX MATCHALL "import\\('\\.[^']+'\\)" _dynamic "${_text}")
  list(REMOVE_DUPLICATES _dynamic)
  foreach(_imp IN LISTS _dynamic)
    string(REGEX REPLACE "^import\\('([^']+)'\\)$" "\\1" _from "${_imp}")
    if(_dir STREQUAL "")
      set(_target "${_from}")
    else()
      set(_target "${_dir}/${_from}")
    endif()
    cmake_path(NORMAL_PATH _target)
    get_filename_component(_bundle_dir "${_bundle_name}" DIRECTORY)
    cmake_path(RELATIVE_PATH _target BASE_DIRECTORY "${_bundle_dir}" OUTPUT_VARIABLE _rel)
    if(NOT _rel MATCHES "^\\.")
      set(_rel "./${_rel}")
    endif()
    string(REPLACE "${_imp}" "import('${_rel}')" _text "${_text}")
  endforeach()
  set(_probe "\n${_text}")
  if(_probe MATCHES "\n[ \t]*import[ \t{*'\"]")
    message(FATAL_ERROR "bundle_page: ${_mod} has an import form the bundle does not take")
  endif()

  # Exports: the declared names, then the keyword dropped.
  string(REGEX MATCHALL "\nexport (async function\\*?|function\\*?|class|const) +[A-Za-z_$][A-Za-z0-9_$]*" _decls "${_probe}")
  string(REGEX MATCHALL "\nexport[ \t\n]" _all_exports "${_probe}")
  list(LENGTH _decls _n_decls)
  list(LENGTH _all_exports _n_all)
  if(NOT _n_decls EQUAL _n_all)
    message(FATAL_ERROR "bundle_page: ${_mod} has an export form the bundle does not take (only function, class and const)")
  endif()
  set(_names "")
  foreach(_d IN LISTS _decls)
    string(REGEX REPLACE "^.* ([A-Za-z_$][A-Za-z0-9_$]*)$" "\\1" _name "${_d}")
    list(APPEND _names "${_name}")
  endforeach()
  string(REGEX REPLACE "\nexport " "\n" _probe "${_probe}")
  string(SUBSTRING "${_probe}" 1 -1 _text)

  _module_var("${_mod}" _var)
  list(JOIN _names ", " _list)
  if(_mod STREQUAL "main.js")
    _hand_out(_handed "${_facades}")
    string(APPEND _bundle "${_handed}")
  endif()
  string(APPEND _bundle "\n// ${_mod}\nconst ${_var} = (() => {\n${_text}\nreturn { ${_list} };\n})();\n")
  if(NOT _mod STREQUAL "main.js")
    list(APPEND _facades "${_mod}")
    set(_facade_${_var} "${_list}")
  endif()
  list(APPEND _done "${_mod}")
endforeach()

string(APPEND _bundle "})();\n")

# Style sheets: one file, in the order of their links.
string(REGEX MATCHALL "  <link rel=\"stylesheet\" href=\"[^\"]+\">\n" _sheets "${_html}")
set(_css "")
foreach(_link IN LISTS _sheets)
  string(REGEX REPLACE "^.*href=\"([^\"]+)\".*$" "\\1" _sheet "${_link}")
  file(READ "${PAGE_DIR}/${_sheet}" _sheet_text)
  string(APPEND _css "/* ${_sheet} */\n${_sheet_text}\n")
endforeach()
list(LENGTH _sheets _n_sheets)
if(_n_sheets EQUAL 0)
  message(FATAL_ERROR "bundle_page: index.html links no style sheet")
endif()

# The markup: one style sheet link where the first was, the joined module for the entry, no preloads.
set(_page "${_html}")
list(GET _sheets 0 _first_sheet)
string(REPLACE "${_first_sheet}" "@KV_SHEET@" _page "${_page}")
foreach(_link IN LISTS _sheets)
  string(REPLACE "${_link}" "" _page "${_page}")
endforeach()
string(REPLACE "@KV_SHEET@" "  <link rel=\"stylesheet\" href=\"${_css_name}\">\n" _page "${_page}")
string(REGEX REPLACE "  <!--[^>]*module graph[^>]*-->\n" "" _page "${_page}")
string(REGEX REPLACE "  <link rel=\"modulepreload\" href=\"[^\"]+\">\n" "" _page "${_page}")
string(REPLACE "  ${_entry_tag}\n" "" _page "${_page}")
string(FIND "${_page}" "${_entry_tag}" _entry_left)
if(NOT _entry_left LESS 0)
  message(FATAL_ERROR "bundle_page: index.html's ${_entry_tag} must stand on its own line, indented by two spaces")
endif()
string(FIND "${_page}" "</body>" _body_end REVERSE)
if(_body_end LESS 0)
  message(FATAL_ERROR "bundle_page: index.html has no </body>")
endif()
string(SUBSTRING "${_page}" 0 ${_body_end} _before_end)
string(SUBSTRING "${_page}" ${_body_end} -1 _from_end)
set(_page "${_before_end}<script src=\"${_bundle_name}\"></script>\n${_from_end}")

# Written afresh each time, so a removed module leaves nothing behind.
file(REMOVE_RECURSE "${OUT_DIR}")
file(WRITE "${OUT_DIR}/index.html" "${_page}")
file(WRITE "${OUT_DIR}/${_css_name}" "${_css}")
file(WRITE "${OUT_DIR}/${_bundle_name}" "${_bundle}")
foreach(_mod IN LISTS _facades)
  _module_var("${_mod}" _var)
  file(WRITE "${OUT_DIR}/${_mod}"
       "// ${_mod} as the window serves it: the page's own instance, from the joined script.\n"
       "const m = window.${_page_global}.${_var};\n"
       "export const { ${_facade_${_var}} } = m;\n")
endforeach()
