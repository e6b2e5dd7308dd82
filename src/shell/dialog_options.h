// The page's dialog options and answers as JSON (the open and save dialogs of the shell object).
#pragma once

#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/json.h"

namespace lintora::inline shell {

struct OpenDialogOptions {
  bool multiple = false;
  bool directory = false;
  std::vector<DialogFilter> filters;
  std::string default_path;
  std::string title;
};

// Reads {multiple, directory, filters: [{name, extensions}], defaultPath, title}; keys of the
// wrong type are ignored, extensions lose a leading dot.
OpenDialogOptions open_options_from_json(const Json& options);

// Reads {defaultPath, filters}.
SaveDialogOptions save_options_from_json(const Json& options);

// The open dialog's answer: null when nothing was chosen, a list when several paths may be
// chosen, otherwise the one path.
Json open_dialog_answer(const std::vector<std::string>& paths, bool multiple);

// The glob patterns of one filter ("srt" -> "*.srt", "*.SRT"); file names on Linux are
// case-sensitive while the page's extensions are lower case.
std::vector<std::string> filter_patterns(const DialogFilter& filter);

}  // namespace lintora::inline shell
