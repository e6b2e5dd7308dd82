// The kept review: two JSON files in the data folder, each replaced atomically.
#include "app/review_state.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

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

// An object read back, or null when the file is missing, not UTF-8 or not a JSON object; `found`
// tells a missing file from an unreadable one.
Json read_part(const std::string& path, bool* found = nullptr) {
  auto text = read_data_file(path);
  if (found) {
    struct stat st {};
    *found = ::lstat(path.c_str(), &st) == 0;
  }
  if (!text.ok() || !is_valid_utf8(*text)) return Json(nullptr);
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Json(nullptr);
  return parsed;
}

constexpr const char* kFilePrefix = "review-file-";

// The token as it may appear in a file name: letters and digits only, at most 32.
std::string name_token(const Json& base) {
  std::string out;
  if (base.contains("token") && base["token"].is_string()) {
    for (char c : base["token"].get<std::string>()) {
      if (out.size() < 32 && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) out += c;
    }
  }
  return out.empty() ? "0" : out;
}

std::string file_part_name(const std::string& token, size_t k) {
  return std::string(kFilePrefix) + token + "-" + std::to_string(k) + ".json";
}

// Removes the per-file parts, all of them or all but those of `keep_token`.
Status remove_file_parts(const std::string& folder, const std::string* keep_token) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return ok_status();
  const std::string keep = keep_token ? std::string(kFilePrefix) + *keep_token + "-" : std::string();
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name.rfind(kFilePrefix, 0) != 0 || name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    if (keep_token && name.rfind(keep, 0) == 0) continue;
    gone.push_back(folder + "/" + name);
  }
  for (const std::string& path : gone) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) return fail("删除失败：" + os_error_text(errno));
  }
  return ok_status();
}

std::string time_stamp() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// Renames an unreadable part out of the way, keeping what is in it; its new name, or empty.
std::string set_aside_part(const std::string& folder, const std::string& name) {
  std::string target = name + ".unreadable-" + time_stamp();
  struct stat st {};
  for (int k = 2; ::lstat((folder + "/" + target).c_str(), &st) == 0; ++k)
    target = name + ".unreadable-" + time_stamp() + "-" + std::to_string(k);
  if (::rename((folder + "/" + name).c_str(), (folder + "/" + target).c_str()) != 0) return {};
  return target;
}

}  // namespace

Status save_review_state(const std::string& folder, const std::optional<Json>& base, const Json& marks) {
  // The large part first: marks name the large part they belong to, so a crash between the two
  // writes leaves marks the page recognises as older and sets aside.
  if (base) {
    if (!base->is_object()) return fail("参数应为对象：base");
    if (!marks.is_object()) return fail("参数应为对象：marks");
    if (base->contains("files") && (*base)["files"].is_array()) {
      // Each file on its own, then the header that names them by token and count: a crash before
      // the header leaves the older header with its own files.
      const std::string token = name_token(*base);
      const Json& files = (*base)["files"];
      for (size_t k = 0; k < files.size(); ++k) {
        const Json part = files[k].is_object() ? files[k] : Json::object();
        auto s = write_part(folder + "/" + file_part_name(token, k), part, "base");
        if (!s.ok()) return s;
      }
      Json header = *base;
      header.erase("files");
      header["file_count"] = files.size();
      auto s = write_part(folder + "/" + kReviewStateName, header, "base");
      if (!s.ok()) return s;
      auto m = write_part(folder + "/" + kReviewMarksName, marks, "marks");
      if (!m.ok()) return m;
      (void)remove_file_parts(folder, &token);  // the older review's files; a left-over is harmless
      return ok_status();
    }
    auto s = write_part(folder + "/" + kReviewStateName, *base, "base");
    if (!s.ok()) return s;
  }
  return write_part(folder + "/" + kReviewMarksName, marks, "marks");
}

std::optional<KeptReview> load_review_state(const std::string& folder, std::vector<std::string>* set_aside) {
  auto aside = [&](const std::string& name) {
    std::string moved = set_aside_part(folder, name);
    if (set_aside && !moved.empty()) set_aside->push_back(std::move(moved));
  };
  bool found = false;
  Json base = read_part(folder + "/" + kReviewStateName, &found);
  if (base.is_null()) {
    if (found) aside(kReviewStateName);
    return std::nullopt;
  }
  if (base.contains("file_count") && base["file_count"].is_number_unsigned() && !base.contains("files")) {
    const uint64_t count = base["file_count"].get<uint64_t>();
    const std::string token = name_token(base);
    Json files = Json::array();
    for (uint64_t k = 0; k < count && k < 100000; ++k) {
      const std::string name = file_part_name(token, k);
      Json part = read_part(folder + "/" + name, &found);
      if (part.is_null() && found) aside(name);
      files.push_back(std::move(part));
    }
    base.erase("file_count");
    base["files"] = std::move(files);
  }
  return KeptReview{std::move(base), read_part(folder + "/" + kReviewMarksName)};
}

Status clear_review_state(const std::string& folder) {
  for (const char* name : {kReviewMarksName, kReviewStateName}) {
    const std::string path = folder + "/" + name;
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) return fail("删除失败：" + os_error_text(errno));
  }
  return remove_file_parts(folder, nullptr);
}

}  // namespace lintora::app
