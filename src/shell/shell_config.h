// The desktop program's fixed configuration: window, page address, content security policy.
#pragma once

#include <string>
#include <string_view>

namespace lintora::inline shell {

inline constexpr const char* kWindowTitle = "砚川·校对字幕";
inline constexpr int kWindowWidth = 1080;
inline constexpr int kWindowHeight = 720;
inline constexpr int kWindowMinWidth = 900;
inline constexpr int kWindowMinHeight = 620;

// The page is served from this scheme and host: lintora://app/index.html.
inline constexpr const char* kScheme = "lintora";
inline constexpr const char* kStartUri = "lintora://app/index.html";

// Sent with every page file. The shell's own scripts are injected as user scripts and
// evaluated by the view, which the policy does not govern, so nothing is added to it.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'";

// The asset path ("/index.html") of an address of the app's own pages, or an empty text
// when the address is not one of them. Query and fragment are ignored; "/" means "/index.html".
std::string asset_path_of_uri(std::string_view uri);

// The policy sent with the page: the fixed one, plus media from file addresses when the program has
// its private media folder (a file:// address ending in "/"). Nothing else on the disk is admitted.
std::string page_security_policy(std::string_view media_folder_uri);

// Whether the web view may show this address (only the app's own pages).
bool is_app_uri(std::string_view uri);

}  // namespace lintora::inline shell
