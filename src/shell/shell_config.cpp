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

}  // namespace lintora::inline shell
