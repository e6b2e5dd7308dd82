// The history store: the last 20 proofreading runs in the data folder's "history" folder, one file
// per run ("r-<n>.json") beside a small index of their summaries ("index.json"). An older single
// "history.json" is taken over on first use and kept as "history.json.migrated".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora::inline app {

// One stored run; the store keeps it whole and interprets only `id`.
struct HistoryRecord {
  std::string id;
  std::string time;
  std::string sub_name;
  std::string format;
  uint64_t sub_count = 0;
  std::string source_name;
  uint64_t source_chars = 0;
  uint64_t diff_count = 0;
  uint64_t applied_count = 0;
  std::vector<Subtitle> subs;
  std::string source;
  std::vector<SubtitleResult> results;
  bool operator==(const HistoryRecord&) const = default;
};

inline constexpr size_t kHistoryLimit = 20;

// All twelve keys, in stored order.
Json to_json(const HistoryRecord& r);
// The nine summary keys of a record (its list entry).
Json history_meta_json(const HistoryRecord& r);

}  // namespace lintora::inline app

// Decode belongs to core, so its specializations are declared in the namespace that holds both.
namespace lintora {
template <>
struct Decode<HistoryRecord> {
  static Result<HistoryRecord> from(const Json& v);
};
}  // namespace lintora

namespace lintora::inline app {

// The single-file form of older versions (one JSON array, oldest first): indented by two blanks,
// non-ASCII as is, "[]" when empty, no final line break. Message: "序列化失败：{}".
Result<std::string> serialize_history(const std::vector<HistoryRecord>& records);

// A single-file history, oldest first; anything unreadable counts as an empty history.
std::vector<HistoryRecord> load_history_file(const std::string& path);

// Writes a single-file history atomically. Messages: "序列化失败：{}", "写入失败：{}".
Status save_history_file(const std::string& path, const std::vector<HistoryRecord>& records);

// The commands' bodies. The data-folder messages are "无法获取数据目录：{}", "无法创建数据目录：{}".
// Each holds the store's lock (a file lock, so other processes wait too). A file of the store that
// cannot be read is never overwritten: it is renamed aside ("….unreadable-<time>"), the readable runs
// are kept, and a notice is left for history_take_notice.
Status history_add(const HistoryRecord& record);  // also "序列化失败：{}", "写入失败：{}"
// The summaries, newest first: the nine summary keys filled, no subtitles, source or results.
// Never fails.
std::vector<HistoryRecord> history_list();
Result<HistoryRecord> history_load(const std::string& id);  // "记录不存在" when absent or unreadable
Status history_delete(const std::string& id);               // also "写入失败：{}"

// The notice about files set aside since it was last taken, or an empty text; taking it clears it.
std::string history_take_notice();

// The lock file of the store in the data folder.
inline constexpr const char* kHistoryLockName = "history.lock";

}  // namespace lintora::inline app
