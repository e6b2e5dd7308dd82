// The history store: read, modify and atomically rewrite one JSON file of recent runs.
#include "app/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "core/os_error.h"
#include "encoding/decode_text.h"
#include "encoding/text_util.h"
#include "platform/data_folder.h"

namespace lintora {

namespace {

Result<std::string> history_path() {
  LINTORA_TRY(folder, data_folder());
  return folder + "/history.json";
}

std::string parent_folder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes all bytes to an open descriptor; errno on failure.
bool write_all(int fd, std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

Status replace_file(const std::string& path, std::string_view bytes) {
  const std::string folder = parent_folder(path);
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return fail("写入失败：" + os_error_text(errno));
  auto give_up = [&](int err) -> Status {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail("写入失败：" + os_error_text(err));
  };
  // Keep the permissions of the file being replaced; a new file gets the usual 0644.
  struct stat old {};
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return give_up(errno);
  if (!write_all(fd, bytes)) return give_up(errno);
  if (::fsync(fd) != 0) return give_up(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return give_up(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return give_up(errno);
  // Make the rename itself durable; the new file is already complete, so a failure here is not reported.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok_status();
}

}  // namespace

Json to_json(const HistoryRecord& r) {
  Json j = history_meta_json(r);
  j["subs"] = to_json(r.subs);
  j["source"] = r.source;
  j["results"] = to_json(r.results);
  return j;
}

Json history_meta_json(const HistoryRecord& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["time"] = r.time;
  j["sub_name"] = r.sub_name;
  j["format"] = r.format;
  j["sub_count"] = r.sub_count;
  j["source_name"] = r.source_name;
  j["source_chars"] = r.source_chars;
  j["diff_count"] = r.diff_count;
  j["applied_count"] = r.applied_count;
  return j;
}

Result<HistoryRecord> Decode<HistoryRecord>::from(const Json& v) {
  if (!v.is_object()) return invalid_type(v, "struct HistoryRecord");
  HistoryRecord r;
  LINTORA_FIELD(v, "id", r.id);
  LINTORA_FIELD(v, "time", r.time);
  LINTORA_FIELD(v, "sub_name", r.sub_name);
  LINTORA_FIELD(v, "format", r.format);
  LINTORA_FIELD(v, "sub_count", r.sub_count);
  LINTORA_FIELD(v, "source_name", r.source_name);
  LINTORA_FIELD(v, "source_chars", r.source_chars);
  LINTORA_FIELD(v, "diff_count", r.diff_count);
  LINTORA_FIELD(v, "applied_count", r.applied_count);
  LINTORA_FIELD(v, "subs", r.subs);
  LINTORA_FIELD(v, "source", r.source);
  LINTORA_FIELD(v, "results", r.results);
  return r;
}

Result<std::string> serialize_history(const std::vector<HistoryRecord>& records) {
  Json arr = Json::array();
  for (const auto& r : records) arr.push_back(to_json(r));
  try {
    return arr.dump(2, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception& e) {
    return fail(std::string("序列化失败：") + e.what());
  }
}

std::vector<HistoryRecord> load_history_file(const std::string& path) {
  auto text = read_whole_file(path);
  if (!text.ok() || !is_valid_utf8(*text)) return {};
  // The JSON reader would skip a byte-order mark; the file format has none, so such a file is unreadable.
  if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) return {};
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return {};
  auto records = Decode<std::vector<HistoryRecord>>::from(parsed);
  if (!records.ok()) return {};
  return std::move(records).value();
}

Status save_history_file(const std::string& path, const std::vector<HistoryRecord>& records) {
  LINTORA_TRY(text, serialize_history(records));
  return replace_file(path, text);
}

Status history_add(const HistoryRecord& record) {
  LINTORA_TRY(path, history_path());
  std::vector<HistoryRecord> records = load_history_file(path);
  std::erase_if(records, [&](const HistoryRecord& r) { return r.id == record.id; });
  records.push_back(record);
  if (records.size() > kHistoryLimit) records.erase(records.begin(), records.end() - kHistoryLimit);
  return save_history_file(path, records);
}

std::vector<HistoryRecord> history_list() {
  auto path = history_path();
  if (!path.ok()) return {};
  std::vector<HistoryRecord> records = load_history_file(*path);
  std::reverse(records.begin(), records.end());
  return records;
}

Result<HistoryRecord> history_load(const std::string& id) {
  LINTORA_TRY(path, history_path());
  for (auto& r : load_history_file(path)) {
    if (r.id == id) return std::move(r);
  }
  return fail("记录不存在");
}

Status history_delete(const std::string& id) {
  LINTORA_TRY(path, history_path());
  std::vector<HistoryRecord> records = load_history_file(path);
  std::erase_if(records, [&](const HistoryRecord& r) { return r.id == id; });
  return save_history_file(path, records);
}

}  // namespace lintora
