// File utility commands of the page.
#include "app/file_commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/input_file.h"
#include "core/os_error.h"
#include "encoding/decode_text.h"
#include "encoding/path_text.h"
#include "encoding/text_util.h"
#include "platform/platform.h"

namespace lintora::inline app {

namespace {

constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The scheme of an absolute URI, lower-cased, or empty when there is none.
std::string uri_scheme(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && !(i > 0 && other)) return {};
  }
  return ascii_lower(url.substr(0, colon));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether a mailto link asks the mail program to attach a file ("?attach=", "&attachment="): mail
// programs honour these, and a page-supplied link must not be able to send a local file away.
bool mail_link_attaches(const std::string& url) {
  const size_t q = url.find('?');
  if (q == std::string::npos) return false;
  std::string_view query = std::string_view(url).substr(q + 1);
  for (;;) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::string key = ascii_lower(percent_decoded(pair.substr(0, pair.find('='))));
    if (key == "attach" || key == "attachment") return true;
    if (amp == std::string_view::npos) return false;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

bool has_subtitle_extension(const std::string& name) {
  size_t dot = name.rfind('.');
  // No dot, or a leading dot only (".srt"): no extension.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = ascii_lower(name.substr(dot + 1));
  return ext == "srt" || ext == "ass" || ext == "ssa" || ext == "vtt" || ext == "txt";
}

Status write_text_file(const std::string& path, const std::string& content) {
  auto r = write_whole_file(path, content);
  if (!r.ok()) return fail("写入失败：" + r.error());
  return ok_status();
}

Status dict_export(const std::string& path, const std::string& json) {
  auto r = write_whole_file(path, json);
  if (!r.ok()) return fail("导出词库失败：" + r.error());
  return ok_status();
}

Result<std::string> dict_import(const std::string& path) {
  auto r = read_input_file(path, kMaxDictFileBytes);
  if (!r.ok()) return fail("导入词库失败：" + r.error());
  if (!is_valid_utf8(*r)) return fail(std::string("导入词库失败：") + kNotUtf8);
  return std::move(r).value();
}

Result<std::vector<std::string>> scan_folder(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return fail("无法读取文件夹：" + os_error_text(errno));
  std::vector<std::string> paths;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return fail("读取条目失败：" + os_error_text(errno));
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!has_subtitle_extension(name)) continue;
    std::string path = join_path(folder, name);
    struct stat st {};
    // An entry whose attributes cannot be read counts as no file; links count as what they point to.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    paths.push_back(path_text_of(path));  // the page sends it back as is: the real bytes
  }
  // Byte order of UTF-8 is code-point order (names that are not UTF-8 sort by their bytes' stand-ins).
  std::sort(paths.begin(), paths.end());
  return paths;
}

Status open_url(const std::string& url) {
  // Only web links and mail addresses: a page-supplied file path or other scheme could make the
  // desktop start a program.
  std::string scheme = uri_scheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "mailto") {
    return fail("打开浏览器失败：unsupported address (only http, https and mailto links are opened)");
  }
  if (scheme == "mailto" && mail_link_attaches(url))
    return fail("打开浏览器失败：mail links that attach files are not opened");
  auto r = platform::open_uri(url);
  if (!r.ok()) return fail("打开浏览器失败：" + r.error());
  return ok_status();
}

}  // namespace lintora::inline app
