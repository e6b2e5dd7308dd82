// The local paths of a dropped URI list.
#pragma once

#include <string>
#include <vector>

namespace lintora::inline shell {

// The local path of one file: URI, or empty when it names another host (file://otherhost/...),
// is not a file: URI or cannot be decoded. The empty host, "localhost" and this machine's name
// are local.
std::string local_path_of_file_uri(const char* uri);

// The local file paths of a text/uri-list, in order: file: URIs only, percent escapes decoded, as
// the page holds names (path_text_of).
std::vector<std::string> paths_from_uris(const char* const* uris);

}  // namespace lintora::inline shell
