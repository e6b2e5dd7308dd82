// Address checks of the app's own pages.
#include "shell/shell_config.h"

namespace lintora::inline shell {

namespace {
constexpr std::string_view kPrefix = "lintora://app/";
}

std::string asset_path_of_uri(std::string_view uri) {
  if (uri.substr(0, kPrefix.size()) != kPrefix) return {};
  std::string_view rest = uri.substr(kPrefix.size() - 1);  // keeps the leading "/"
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Percent escapes and dot segments never name an embedded file; refusing them keeps the
  // lookup a plain string comparison.
  if (rest.find('%') != std::string_view::npos || rest.find("/.") != std::string_view::npos ||
      rest.find('\\') != std::string_view::npos) {
    return {};
  }
  if (rest == "/") return "/index.html";
  return std::string(rest);
}

bool is_app_uri(std::string_view uri) { return !asset_path_of_uri(uri).empty(); }

std::string page_security_policy(std::string_view media_folder_uri) {
  std::string policy = kContentSecurityPolicy;
  if (media_folder_uri.substr(0, 8) != "file:///" || media_folder_uri.back() != '/') return policy;
  // Characters that end a source or a directive are escaped, so the folder's name cannot widen
  // the policy; the policy's path match compares percent-decoded paths.
  std::string source;
  for (const char c : media_folder_uri) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == ';' || c == ',' || c == '\'' || c == '"') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      source += '%';
      source += kHex[u >> 4];
      source += kHex[u & 15];
    } else {
      source += c;
    }
  }
  return policy + "; media-src " + source;
}

}  // namespace lintora::inline shell
