// URI list to local paths (GLib's file-URI rules).
#include "shell/drop_paths.h"

#include <glib.h>

#include "encoding/path_text.h"

namespace lintora::inline shell {

std::string local_path_of_file_uri(const char* uri) {
  // Remote file URIs (file://host/...) and other schemes give no local path.
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri, &host, nullptr);
  const bool local = host == nullptr || host[0] == '\0' || g_ascii_strcasecmp(host, "localhost") == 0 ||
                     g_ascii_strcasecmp(host, g_get_host_name()) == 0;
  std::string out = path != nullptr && local ? path : "";
  g_free(path);
  g_free(host);
  return out;
}

std::vector<std::string> paths_from_uris(const char* const* uris) {
  std::vector<std::string> paths;
  for (const char* const* u = uris; u != nullptr && *u != nullptr; ++u) {
    std::string path = local_path_of_file_uri(*u);
    if (!path.empty()) paths.push_back(path_text_of(path));  // as the page holds names
  }
  return paths;
}

}  // namespace lintora::inline shell
