// The kept review: two JSON files in the data folder, each replaced atomically.
#include "app/review_state.h"

#include <cerrno>
#include <cstdio>
#include <exception>

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "core/os_error.h"
#include "encoding/decode_text.h"

namespace lintora::inline app {

namespace {

Status write_part(const std::string& path, const Json& value, const char* key) {
  if (!value.is_object()) return fail(std::string("参数应为对象：") + key);
  std::string text;
  try {
    text = dump_json(value);
  } catch (const std::exception& e) {
    return fail(std::string("序列化失败：") + e.what());
  }
  auto written = write_data_file_atomically(path, text);
  if (!written.ok()) return fail("写入失败：" + written.error());
  return ok_status();
}

// An object read back, or null when the file is missing, not UTF-8 or not a JSON object.
Json read_part(const std::string& path) {
  auto text = read_data_file(path);
  if (!text.ok() || !is_valid_utf8(*text)) return Json(nullptr);
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Json(nullptr);
  return parsed;
}

}  // namespace

Status save_review_state(const std::string& folder, const std::optional<Json>& base, const Json& marks) {
  // The large part first: marks name the large part they belong to, so a crash between the two
  // writes leaves marks the page recognises as older and sets aside.
  if (base) {
    auto s = write_part(folder + "/" + kReviewStateName, *base, "base");
    if (!s.ok()) return s;
  }
  return write_part(folder + "/" + kReviewMarksName, marks, "marks");
}

std::optional<KeptReview> load_review_state(const std::string& folder) {
  Json base = read_part(folder + "/" + kReviewStateName);
  if (base.is_null()) return std::nullopt;
  return KeptReview{std::move(base), read_part(folder + "/" + kReviewMarksName)};
}

Status clear_review_state(const std::string& folder) {
  for (const char* name : {kReviewMarksName, kReviewStateName}) {
    const std::string path = folder + "/" + name;
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) return fail("删除失败：" + os_error_text(errno));
  }
  return ok_status();
}

}  // namespace lintora::app
