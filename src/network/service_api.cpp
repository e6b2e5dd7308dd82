// Pure rules of the service protocol.
#include "network/service_api.h"

#include <cstring>

namespace lintora::inline network {

// Encodes in form style: letters, digits and * - . _ are kept, a space becomes '+', and every
// other byte becomes %XX with capital hex. Pairs are joined as key=value with '&', so the pair q
// and "a b&c" gives q=a+b%26c. An empty list gives an empty string.
std::string form_encode(const FormFields& fields) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  auto encode = [&](const std::string& text) {
    for (unsigned char c : text) {
      // Non-ASCII text is handled byte by byte, so each UTF-8 byte gets its own %XX.
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '&';
    encode(fields[i].first);
    out += '=';
    encode(fields[i].second);
  }
  return out;
}

// 404 gives '404 Not Found'; a code that is not in the table, such as 299, gives just '299'.
std::string http_status_text(long status) {
  struct Reason {
    long code;
    const char* text;
  };
  static const Reason reasons[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
      {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"}, {226, "IM Used"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
      {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
      {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"},
      {508, "Loop Detected"}, {510, "Not Extended"}, {511, "Network Authentication Required"},
  };
  // A linear scan of the table; the order of its entries does not matter.
  for (const auto& r : reasons) {
    if (r.code == status) return std::to_string(status) + " " + r.text;
  }
  return std::to_string(status);
}

namespace {

// The pieces of a version that are unsigned decimal integers, without leading zeros.
std::vector<std::string_view> version_numbers(std::string_view version) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    std::string_view piece = version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty piece, as in '1..2', is skipped, as is any piece containing a non-digit:
    // '1.2.0-beta' yields only '1' and '2'.
    bool digits = !piece.empty();
    for (char c : piece) digits = digits && c >= '0' && c <= '9';
    if (digits) {
      size_t nz = piece.find_first_not_of('0');
      // Leading zeros are stripped, so '007' becomes '7', and '0' or '00' become the empty view
      // that compare_numbers reads as 0.
      out.push_back(nz == std::string_view::npos ? std::string_view() : piece.substr(nz));
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Compares two decimal numbers without leading zeros ("" is 0), of any length.
int compare_numbers(std::string_view a, std::string_view b) {
  // Without leading zeros, the longer string is the larger number, so '10' beats '9'. At equal
  // length, comparing the text digit by digit matches numeric order. There is no length limit and
  // nothing can overflow.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string error_text_of_parse(const std::exception& e) {
  // nlohmann prefixes its texts with "[json.exception.parse_error.101] ", which helps nobody.
  std::string text = e.what();
  // Only a leading bracketed tag ending in '] ' is removed; other texts pass through unchanged.
  if (!text.empty() && text[0] == '[') {
    size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

// Missing pieces count as 0, so '1.2' and '1.2.0' are equal and the result is false. '1.10' is
// newer than '1.9'. Equal versions always return false.
bool is_newer_version(std::string_view latest, std::string_view current) {
  auto a = version_numbers(latest);
  auto b = version_numbers(current);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string_view x = i < a.size() ? a[i] : std::string_view();
    std::string_view y = i < b.size() ? b[i] : std::string_view();
    int c = compare_numbers(x, y);
    if (c != 0) return c > 0;
  }
  return false;
}

Result<Json> read_api_response(const HttpOutcome& outcome, const std::string& default_message) {
  // The checks run in order: no response, then an incomplete response, then a body that is not
  // JSON, then the body's own verdict.
  if (!outcome.responded) return fail("网络异常：" + outcome.error);
  if (!outcome.complete) return fail("响应解析失败：" + outcome.error);
  Json value;
  try {
    value = Json::parse(outcome.body);
  } catch (const Json::exception& e) {
    return fail("响应解析失败：" + error_text_of_parse(e));
  }
  if (value.is_object()) {
    auto ok = value.find("ok");
    // Only a boolean true counts; an 'ok' of "true" or 1 falls through to msg or the default. On
    // success the whole object is returned.
    if (ok != value.end() && ok->is_boolean() && ok->get<bool>()) return value;
    auto msg = value.find("msg");
    if (msg != value.end() && msg->is_string()) return fail(msg->get<std::string>());
  }
  // Reached for a body that is not an object, or an object with neither ok true nor a string msg.
  return fail(default_message);
}

// The element must be an object with a string version. date and title may be missing or null (both
// stored as null) or strings; any other type rejects the whole entry. items must likewise be
// missing, null, or an array of strings, or the entry is rejected.
std::optional<Json> changelog_entry(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  auto version = element.find("version");
  if (version == element.end() || !version->is_string()) return std::nullopt;
  Json entry = Json::object();
  entry["version"] = *version;
  for (const char* key : {"date", "title"}) {
    auto it = element.find(key);
    if (it == element.end() || it->is_null()) {
      entry[key] = nullptr;
    } else if (it->is_string()) {
      entry[key] = *it;
    } else {
      return std::nullopt;
    }
  }
  auto items = element.find("items");
  if (items == element.end() || items->is_null()) {
    entry["items"] = nullptr;
  } else if (items->is_array()) {
    for (const auto& item : *items) {
      if (!item.is_string()) return std::nullopt;
    }
    entry["items"] = *items;
  } else {
    return std::nullopt;
  }
  return entry;
}

Json update_info(const Json& response, std::string_view current_version, const std::string& download_url) {
  // Static so that tool can point at it when the response has no 'tool' object; every lookup then
  // takes its fallback.
  static const Json empty = Json::object();
  const Json* tool = &empty;
  if (response.is_object()) {
    auto it = response.find("tool");
    if (it != response.end() && it->is_object()) tool = &*it;
  }
  auto text = [&](const char* key, const char* fallback) -> std::string {
    auto it = tool->find(key);
    return it != tool->end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
  };
  // A missing version falls back to '0.0.0'. Since all its pieces are zero, it is never newer, so
  // has_update is false.
  std::string latest = text("version", "0.0.0");
  Json changelog = Json::array();
  auto log = tool->find("changelog");
  if (log != tool->end() && log->is_array()) {
    for (const auto& element : *log) {
      // Malformed entries are skipped one at a time, and the rest keep their order.
      if (auto entry = changelog_entry(element)) changelog.push_back(std::move(*entry));
    }
  }
  Json info = Json::object();
  info["name"] = text("name", "KORAVEX 工具");
  info["current_version"] = std::string(current_version);
  info["latest_version"] = latest;
  info["build_no"] = text("build_no", "");
  info["stage"] = text("stage", "");
  // For example, a latest of '1.4.0' against a current of '1.3.9' gives true.
  info["has_update"] = is_newer_version(latest, current_version);
  info["changelog"] = std::move(changelog);
  info["url"] = download_url;
  return info;
}

}  // namespace lintora::inline network
