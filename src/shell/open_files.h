// The window program's arguments and the files the desktop hands to it ("Open with", a second
// launch): which option was given, and which file is a subtitle, a folder or the script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace lintora::inline shell {

// What the command line asked for.
struct LaunchOptions {
  bool automation = false;          // --automation: WebKitWebDriver drives the window
  std::vector<std::string> files;   // paths or file:// URIs, in order
};

// Reads the arguments after the program name. "--automation" is the only option; "--" ends the
// options. Any other argument starting with "-" fails with "lintora: unknown option {}".
Result<LaunchOptions> parse_launch_args(const std::vector<std::string>& args);

// The absolute local path an argument names: a path (relative ones against cwd) or a file:// URI
// with its percent escapes decoded. Empty for addresses with no local path (http:, other hosts).
std::string local_path_of_arg(const std::string& arg, const std::string& cwd);

// One opened path and whether it names a folder.
struct OpenedEntry {
  std::string path;
  bool directory = false;
};

// The opened paths sorted by what the page does with them.
struct OpenedFiles {
  std::vector<std::string> subtitles;   // imported as the batch of step 1
  std::vector<std::string> folders;     // scanned for subtitle files, like the folder import
  std::optional<std::string> script;    // imported as the source at step 2
  std::vector<std::string> ignored;     // neither: unknown extension, or a second script
};

// Sorts by extension (case-insensitive): .srt .ass .ssa .vtt are subtitles; .docx .md .markdown are
// scripts; a .txt is the script when a subtitle or folder is also given and no other script is,
// otherwise a subtitle. Only the first script is taken.
OpenedFiles classify_opened(const std::vector<OpenedEntry>& entries);

// The page's payload for opened files: {"type":"open","subtitles":[...],"folders":[...],"source":path|null}.
Json opened_payload(const OpenedFiles& files);

}  // namespace lintora::inline shell
