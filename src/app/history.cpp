// The history store: one file per run and an index of summaries, changed under a file lock.
// Saving a run writes that run's file and the small index; listing reads only the index.
#include "app/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>

#include "core/atomic_file.h"
#include "core/input_file.h"
#include "platform/data_folder.h"
#include "encoding/decode_text.h"
#include "core/os_error.h"
#include "core/record_fields.h"
#include "encoding/text_util.h"

namespace lintora::inline app {

namespace {

// The keys of a stored run: the nine of its summary (its list entry), then its texts.
constexpr auto kHistoryMetaFields = std::tuple{field("id", &HistoryRecord::id),
                                               field("time", &HistoryRecord::time),
                                               field("sub_name", &HistoryRecord::sub_name),
                                               field("format", &HistoryRecord::format),
                                               field("sub_count", &HistoryRecord::sub_count),
                                               field("source_name", &HistoryRecord::source_name),
                                               field("source_chars", &HistoryRecord::source_chars),
                                               field("diff_count", &HistoryRecord::diff_count),
                                               field("applied_count", &HistoryRecord::applied_count)};
constexpr auto kHistoryFields =
    std::tuple_cat(kHistoryMetaFields, std::tuple{field("subs", &HistoryRecord::subs), field("source", &HistoryRecord::source),
                                                  field("results", &HistoryRecord::results)});

constexpr const char* kFolderName = "history";
constexpr const char* kIndexName = "index.json";
constexpr const char* kNoticeName = "notice.txt";
constexpr const char* kLegacyName = "history.json";

struct Paths {
  std::string data;    // the data folder
  std::string folder;  // data/history
  std::string index() const { return folder + "/" + kIndexName; }
  std::string notice() const { return folder + "/" + kNoticeName; }
  std::string legacy() const { return data + "/" + kLegacyName; }
  std::string lock() const { return data + "/" + kHistoryLockName; }
  std::string record(const std::string& file) const { return folder + "/" + file; }
};

Result<Paths> resolve_paths() {
  LINTORA_TRY(data, data_folder());
  Paths p{data, data + "/" + kFolderName};
  if (::mkdir(p.folder.c_str(), 0755) != 0 && errno != EEXIST) return fail("无法创建数据目录：" + os_error_text(errno));
  return p;
}

// Holds an exclusive flock on the store's lock file while alive; other processes wait for it.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

// One run in the index: its summary and the file that holds it whole.
struct Entry {
  HistoryRecord meta;  // summary keys only
  std::string file;
};

struct Index {
  std::vector<Entry> entries;  // oldest first
  uint64_t next = 1;           // number of the next run file
};

HistoryRecord summary_of(const HistoryRecord& r) {
  HistoryRecord m;
  m.id = r.id;
  m.time = r.time;
  m.sub_name = r.sub_name;
  m.format = r.format;
  m.sub_count = r.sub_count;
  m.source_name = r.source_name;
  m.source_chars = r.source_chars;
  m.diff_count = r.diff_count;
  m.applied_count = r.applied_count;
  return m;
}

// "r-<n>.json" with n >= 1: the run files the store writes.
std::optional<uint64_t> run_file_number(const std::string& name) {
  if (name.size() < 8 || name.compare(0, 2, "r-") != 0 || name.compare(name.size() - 5, 5, ".json") != 0) return {};
  const std::string digits = name.substr(2, name.size() - 7);
  if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return {};
  return std::stoull(digits);
}

// A strict reading of text as one JSON value: valid UTF-8, no byte-order mark.
std::optional<Json> parse_strict(const std::string& text) {
  if (!is_valid_utf8(text) || text.compare(0, 3, "\xEF\xBB\xBF") == 0) return {};
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return {};
  return parsed;
}

Json index_json(const Index& index) {
  Json runs = Json::array();
  for (const Entry& e : index.entries) {
    Json j = history_meta_json(e.meta);
    j["file"] = e.file;
    runs.push_back(std::move(j));
  }
  // As the reader computes it, so reading and writing again gives the same text.
  uint64_t next = index.next;
  for (const Entry& e : index.entries) {
    if (auto n = run_file_number(e.file)) next = std::max(next, *n + 1);
  }
  return Json{{"next", next}, {"runs", std::move(runs)}};
}

std::optional<Index> index_from_json(const Json& j) {
  if (!j.is_object() || !j.contains("runs") || !j["runs"].is_array()) return {};
  auto next = Decode<uint64_t>::from(j.value("next", Json()));
  if (!next.ok()) return {};
  Index index;
  index.next = *next;
  for (const Json& run : j["runs"]) {
    if (!run.is_object() || !run.contains("file") || !run["file"].is_string()) return {};
    auto meta = fields_from_json<HistoryRecord>(run, "HistoryRecord", kHistoryMetaFields);
    const std::string file = run["file"];
    auto number = run_file_number(file);
    if (!meta.ok() || !number) return {};
    index.next = std::max(index.next, *number + 1);
    index.entries.push_back({std::move(meta).value(), file});
  }
  return index;
}

std::string time_stamp() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// Microseconds since 1970 times 100 plus the process's last two digits, never repeating in a process.
uint64_t new_run_number() {
  static std::atomic<uint64_t> last{0};
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  uint64_t n = static_cast<uint64_t>(us) * 100 + static_cast<uint64_t>(::getpid()) % 100;
  uint64_t prev = last.load();
  while (true) {
    const uint64_t next = std::max(n, prev + 100);
    if (last.compare_exchange_weak(prev, next)) return next;
  }
}

// Where the store keeps what it could not use and what it has to tell the user.
class Store {
 public:
  explicit Store(Paths paths) : p_(std::move(paths)) {}
  // The files set aside during this use of the store are told in one notice write.
  ~Store() { flush_notice(); }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const Paths& paths() const { return p_; }

  // The index, after taking over an older single file or rebuilding an unreadable index from the
  // run files. nullopt: the store has never been written (nothing to read, nothing created).
  Index open() {
    if (exists(p_.index())) {
      auto text = read_data_file(p_.index());
      if (text.ok()) {
        if (auto parsed = parse_strict(*text)) {
          if (auto index = index_from_json(*parsed)) return std::move(*index);
        }
      }
      set_aside(p_.index(), "历史记录索引");
      Index rebuilt = rebuild_from_run_files();
      (void)save_index(rebuilt);  // a failure leaves no index: the next command rebuilds again
      return rebuilt;
    }
    Index index = rebuild_from_run_files();
    if (take_over_legacy(index) || !index.entries.empty()) (void)save_index(index);
    return index;
  }

  Status save_index(const Index& index) {
    std::string text;
    try {
      text = index_json(index).dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
      return fail(std::string("序列化失败：") + e.what());
    }
    auto written = write_data_file_atomically(p_.index(), text);
    if (!written.ok()) return fail("写入失败：" + written.error());
    return ok_status();
  }

  // Writes one run to a new run file; its name. Names grow with time and differ between processes,
  // so a save can write its run before it takes the lock and only the small index waits for it.
  Result<std::string> write_run(const HistoryRecord& r) {
    std::string text;
    try {
      text = to_json(r).dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
      return fail(std::string("序列化失败：") + e.what());
    }
    const std::string file = "r-" + std::to_string(new_run_number()) + ".json";
    auto written = write_data_file_atomically(p_.record(file), text);
    if (!written.ok()) return fail("写入失败：" + written.error());
    return file;
  }

  // The run in `file`, or nullopt when it cannot be read (then it is set aside).
  std::optional<HistoryRecord> read_run(const std::string& file, const std::string& id) {
    if (!exists(p_.record(file))) return {};
    auto text = read_data_file(p_.record(file));
    if (text.ok()) {
      if (auto parsed = parse_strict(*text)) {
        auto r = Decode<HistoryRecord>::from(*parsed);
        if (r.ok() && (id.empty() || r->id == id)) return std::move(r).value();
      }
    }
    set_aside(p_.record(file), "历史记录");
    return {};
  }

  // One line for everything set aside: named when it is one file, counted (with the first name)
  // when there are many, so ten thousand damaged files cost one write and one line.
  void flush_notice() {
    if (aside_.empty()) return;
    std::string line;
    if (aside_.size() == 1) {
      line = aside_[0].what + "文件无法读取，已另存为 " + aside_[0].name + "，其余记录不受影响";
    } else {
      line = std::to_string(aside_.size()) + " 个历史记录文件无法读取，已另存为 *.unreadable-*（如 " + aside_[0].name +
             "），其余记录不受影响";
    }
    aside_.clear();
    auto old = read_data_file(p_.notice());
    std::string text = old.ok() ? *old : std::string();
    if (!text.empty()) text += "\n";
    (void)write_data_file_atomically(p_.notice(), text + line);
  }

  void remove_run_file(const std::string& file) { ::unlink(p_.record(file).c_str()); }

  // Run files no entry names: left by a save that stopped between the run file and the index. A
  // recent one may be another save's, written before it took the lock.
  void remove_strays(const Index& index) {
    std::error_code ec;
    const time_t now = ::time(nullptr);
    for (const auto& e : std::filesystem::directory_iterator(p_.folder, ec)) {
      const std::string name = e.path().filename().string();
      if (!run_file_number(name)) continue;
      struct stat st {};
      if (::stat(e.path().c_str(), &st) != 0 || now - st.st_mtime < 10 * 60) continue;
      const bool named = std::any_of(index.entries.begin(), index.entries.end(),
                                     [&](const Entry& x) { return x.file == name; });
      if (!named) ::unlink(e.path().c_str());
    }
  }

 private:
  static bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }

  // Renames a file that cannot be read to "<name>.unreadable-<time>" and leaves a notice. The
  // file is kept: the user may still want what is in it.
  void set_aside(const std::string& path, const char* what) {
    std::string target = path + ".unreadable-" + time_stamp();
    for (int k = 2; exists(target); ++k) target = path + ".unreadable-" + time_stamp() + "-" + std::to_string(k);
    if (::rename(path.c_str(), target.c_str()) != 0) return;
    const size_t slash = target.rfind('/');
    aside_.push_back({what, target.substr(slash + 1)});
  }

  // The readable run files, in the order they were written.
  Index rebuild_from_run_files() {
    std::vector<std::pair<uint64_t, std::string>> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(p_.folder, ec)) {
      const std::string name = e.path().filename().string();
      if (auto n = run_file_number(name)) files.emplace_back(*n, name);
    }
    std::sort(files.begin(), files.end());
    Index index;
    for (const auto& [n, name] : files) {
      index.next = std::max(index.next, n + 1);
      if (auto r = read_run(name, "")) {
        std::erase_if(index.entries, [&](const Entry& e) { return e.meta.id == r->id; });
        index.entries.push_back({summary_of(*r), name});
      }
    }
    return index;
  }

  // Takes the runs of an older single "history.json" into run files; the file itself is renamed,
  // never removed. Whether anything changed.
  bool take_over_legacy(Index& index) {
    if (!exists(p_.legacy())) return false;
    auto text = read_data_file(p_.legacy());
    std::vector<HistoryRecord> runs;
    bool whole = false;
    std::optional<Json> parsed;
    if (text.ok()) parsed = parse_strict(*text);
    if (parsed && parsed->is_array()) {
      whole = true;
      for (const Json& j : *parsed) {
        auto r = Decode<HistoryRecord>::from(j);
        if (r.ok()) {
          runs.push_back(std::move(r).value());
        } else {
          whole = false;  // a bad run is dropped, the others kept
        }
      }
    }
    if (!whole) {
      set_aside(p_.legacy(), "旧的历史记录");
      if (runs.empty()) return true;
    }
    for (const HistoryRecord& r : runs) {
      auto file = write_run(r);
      if (!file.ok()) return false;  // the older file stays where it is and is taken over next time
      std::erase_if(index.entries, [&](const Entry& e) { return e.meta.id == r.id; });
      index.entries.push_back({summary_of(r), *file});
    }
    if (whole && ::rename(p_.legacy().c_str(), (p_.legacy() + ".migrated").c_str()) != 0) return false;
    return true;
  }

  struct SetAside {
    std::string what;
    std::string name;
  };
  Paths p_;
  std::vector<SetAside> aside_;
};

}  // namespace

Json to_json(const HistoryRecord& r) { return fields_to_json(r, kHistoryFields); }

Json history_meta_json(const HistoryRecord& r) { return fields_to_json(r, kHistoryMetaFields); }

}  // namespace lintora::inline app

namespace lintora {

Result<HistoryRecord> Decode<HistoryRecord>::from(const Json& v) {
  return fields_from_json<HistoryRecord>(v, "HistoryRecord", kHistoryFields);
}

}  // namespace lintora

namespace lintora::inline app {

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
  auto text = read_data_file(path);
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
  auto written = write_data_file_atomically(path, text);
  if (!written.ok()) return fail("写入失败：" + written.error());
  return ok_status();
}

Status history_add(const HistoryRecord& record) {
  LINTORA_TRY(paths, resolve_paths());
  Store store(paths);
  // The large write first, without the lock; only the index update is serialised.
  LINTORA_TRY(file, store.write_run(record));
  StoreLock lock(paths.lock());
  Index index = store.open();
  std::vector<std::string> dropped;
  for (const Entry& e : index.entries) {
    if (e.meta.id == record.id && e.file != file) dropped.push_back(e.file);
  }
  std::erase_if(index.entries, [&](const Entry& e) { return e.meta.id == record.id; });
  index.entries.push_back({summary_of(record), file});
  if (index.entries.size() > kHistoryLimit) {
    const size_t extra = index.entries.size() - kHistoryLimit;
    for (size_t k = 0; k < extra; ++k) dropped.push_back(index.entries[k].file);
    index.entries.erase(index.entries.begin(), index.entries.begin() + static_cast<std::ptrdiff_t>(extra));
  }
  auto saved = store.save_index(index);
  if (!saved.ok()) {
    store.remove_run_file(file);
    return saved;
  }
  for (const std::string& f : dropped) store.remove_run_file(f);
  store.remove_strays(index);
  return ok_status();
}

std::vector<HistoryRecord> history_list() {
  auto paths = resolve_paths();
  if (!paths.ok()) return {};
  StoreLock lock(paths->lock());
  Store store(*paths);
  Index index = store.open();
  std::vector<HistoryRecord> out;
  out.reserve(index.entries.size());
  for (auto it = index.entries.rbegin(); it != index.entries.rend(); ++it) out.push_back(it->meta);
  return out;
}

Result<HistoryRecord> history_load(const std::string& id) {
  LINTORA_TRY(paths, resolve_paths());
  StoreLock lock(paths.lock());
  Store store(paths);
  Index index = store.open();
  for (size_t k = 0; k < index.entries.size(); ++k) {
    if (index.entries[k].meta.id != id) continue;
    if (auto r = store.read_run(index.entries[k].file, id)) return std::move(*r);
    // Set aside or gone: the index no longer names it.
    index.entries.erase(index.entries.begin() + static_cast<std::ptrdiff_t>(k));
    (void)store.save_index(index);
    break;
  }
  return fail("记录不存在");
}

Status history_delete(const std::string& id) {
  LINTORA_TRY(paths, resolve_paths());
  StoreLock lock(paths.lock());
  Store store(paths);
  Index index = store.open();
  std::vector<std::string> dropped;
  for (const Entry& e : index.entries) {
    if (e.meta.id == id) dropped.push_back(e.file);
  }
  std::erase_if(index.entries, [&](const Entry& e) { return e.meta.id == id; });
  auto saved = store.save_index(index);
  if (!saved.ok()) return saved;
  for (const std::string& f : dropped) store.remove_run_file(f);
  return ok_status();
}

std::string history_take_notice() {
  auto paths = resolve_paths();
  if (!paths.ok()) return {};
  StoreLock lock(paths->lock());
  Store store(*paths);
  store.open();  // a first use may itself set files aside
  store.flush_notice();
  auto text = read_data_file(paths->notice());
  if (!text.ok()) return {};
  ::unlink(paths->notice().c_str());
  return *text;
}

}  // namespace lintora::inline app
