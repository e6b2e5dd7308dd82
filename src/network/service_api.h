// The service's request and response rules, free of I/O: form encoding, the response envelope,
// UpdateInfo / ChangelogEntry, version comparison and HTTP status texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace lintora::inline network {

// What one HTTP request produced.
struct HttpOutcome {
  bool responded = false;  // the final response's status line and headers arrived
  bool complete = false;   // ... and its whole body
  long status = 0;
  std::string body;
  std::string error;       // the HTTP client's error text when not complete
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded text of the fields, in their order.
std::string form_encode(const FormFields& fields);

// "404 Not Found": the code and its standard reason phrase (the code alone when it has none).
std::string http_status_text(long status);

// True when `latest` is newer than `current`, comparing the numeric "."-separated pieces.
bool is_newer_version(std::string_view latest, std::string_view current);

// The API envelope: "网络异常：{}", "响应解析失败：{}", the service's `msg`, or `default_message`;
// otherwise the parsed body.
Result<Json> read_api_response(const HttpOutcome& outcome, const std::string& default_message);

// One ChangelogEntry (version, date, title, items), or nullopt when the element does not convert.
std::optional<Json> changelog_entry(const Json& element);

// The UpdateInfo for a successful tool_detail answer.
Json update_info(const Json& response, std::string_view current_version, const std::string& download_url);

}  // namespace lintora::inline network
