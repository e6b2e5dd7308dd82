// The local paths of a dropped URI list.
#pragma once

#include <string>
#include <vector>

namespace lintora::inline shell {

// The local file paths of a text/uri-list, in order: file: URIs only, percent escapes decoded.
std::vector<std::string> paths_from_uris(const char* const* uris);

}  // namespace lintora::inline shell
