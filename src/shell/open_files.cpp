// Launch options and the sorting of opened files by extension.
#include "shell/open_files.h"

#include "encoding/path_text.h"
#include "shell/drop_paths.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lintora::inline shell {

namespace {

constexpr std::string_view kSubtitleExtensions[] = {"srt", "ass", "ssa", "vtt"};
constexpr std::string_view kScriptExtensions[] = {"docx", "md", "markdown"};

// The lower-case extension of the last path component without its dot, or an empty text.
std::string extension_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

template <std::size_t N>
bool one_of(const std::string& ext, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), ext) != std::end(list);
}

}  // namespace

Result<LaunchOptions> parse_launch_args(const std::vector<std::string>& args) {
  LaunchOptions options;
  bool only_files = false;
  for (const std::string& arg : args) {
    if (!only_files && arg == "--") {
      only_files = true;
    } else if (!only_files && arg == "--automation") {
      options.automation = true;
    } else if (!only_files && !arg.empty() && arg[0] == '-') {
      return fail("lintora: unknown option " + arg);
    } else if (!arg.empty()) {
      options.files.push_back(arg);
    }
  }
  return options;
}

std::string local_path_of_arg(const std::string& arg, const std::string& cwd) {
  // A file: URI is held to the rule of a drop: another host's file is no local file, though GIO
  // would give its path as if it were.
  if (g_ascii_strncasecmp(arg.c_str(), "file:", 5) == 0) return local_path_of_file_uri(arg.c_str());
  // GIO's own rule for command-line arguments, the one GApplication uses to hand files over.
  GFile* file = g_file_new_for_commandline_arg_and_cwd(arg.c_str(), cwd.c_str());
  char* path = g_file_get_path(file);
  std::string out = path != nullptr ? path : "";
  g_free(path);
  g_object_unref(file);
  return out;
}

OpenedFiles classify_opened(const std::vector<OpenedEntry>& entries) {
  OpenedFiles out;
  // A .txt is a script only beside a subtitle (or a folder of them) and without another script,
  // so both rules are settled before the entries are sorted.
  bool has_subtitle = false;
  bool has_script = false;
  for (const OpenedEntry& e : entries) {
    const std::string ext = extension_of(e.path);
    if (e.directory || one_of(ext, kSubtitleExtensions)) has_subtitle = true;
    if (!e.directory && one_of(ext, kScriptExtensions)) has_script = true;
  }
  const bool txt_is_script = has_subtitle && !has_script;
  for (const OpenedEntry& e : entries) {
    const std::string ext = extension_of(e.path);
    if (e.directory) {
      out.folders.push_back(e.path);
    } else if (one_of(ext, kSubtitleExtensions)) {
      out.subtitles.push_back(e.path);
    } else if (one_of(ext, kScriptExtensions) || (ext == "txt" && txt_is_script)) {
      if (out.script) {
        out.ignored.push_back(e.path);
      } else {
        out.script = e.path;
      }
    } else if (ext == "txt") {
      out.subtitles.push_back(e.path);
    } else {
      out.ignored.push_back(e.path);
    }
  }
  return out;
}

Json opened_payload(const OpenedFiles& files) {
  Json payload = Json::object();
  payload["type"] = "open";
  // names that are not UTF-8 travel as text standing for their bytes (the commands turn them back)
  auto texts = [](const std::vector<std::string>& paths) {
    Json out = Json::array();
    for (const std::string& p : paths) out.push_back(path_text_of(p));
    return out;
  };
  payload["subtitles"] = texts(files.subtitles);
  payload["folders"] = texts(files.folders);
  payload["source"] = files.script ? Json(path_text_of(*files.script)) : Json(nullptr);
  return payload;
}

}  // namespace lintora::inline shell
