/*
 * Sets the web view to draw with the CPU when no GPU render node exists: choose_drawing_mode keeps
 * a value the user already set, otherwise lists the DRM folder, and no_compositing_value gives "1"
 * only when no entry is a render node.
 */
#include "shell/drawing_mode.h"

#include <dirent.h>
#include <stdlib.h>

#include <string_view>
#include <vector>

namespace lintora::inline shell {

bool has_render_node(std::span<const std::string> entries) {
  constexpr std::string_view kPrefix = "renderD";
  for (const std::string& entry : entries) {
    // The name must be longer than the prefix, so an entry named exactly "renderD" does not count.
    if (entry.size() > kPrefix.size() && entry.starts_with(kPrefix)) return true;
  }
  return false;
}

std::optional<std::string> no_compositing_value(const char* current, bool render_node) {
  if (current != nullptr || render_node) return std::nullopt;
  return std::string("1");
}

void choose_drawing_mode(const std::string& dri_folder) {
  const char* current = getenv(kNoCompositingVariable);
  if (current != nullptr) return;  // the user's choice, read before the folder
  std::vector<std::string> entries;
  // A missing or unreadable folder leaves entries empty, which counts as no render node, so CPU
  // drawing is chosen.
  if (DIR* dir = opendir(dri_folder.c_str())) {
    while (const dirent* entry = readdir(dir)) entries.emplace_back(entry->d_name);
    closedir(dir);
  }
  if (auto value = no_compositing_value(current, has_render_node(entries))) {
    setenv(kNoCompositingVariable, value->c_str(), 0);
  }
}

}  // namespace lintora::inline shell
