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
  // WebKit matches no path in a file: source (file:///folder/ and file://localhost/folder/ both
  // admit nothing), so the scheme is what can be named: media elements only, everything else stays
  // 'self'. The page is handed addresses inside the private folder and builds none itself; a file
  // address is another origin to the page, so a script can play such a file but never read it.
  return policy + "; media-src file:";
}

}  // namespace lintora::inline shell
