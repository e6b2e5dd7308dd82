// The history store: the last 20 proofreading runs in "history.json" in the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace lintora {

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

template <>
struct Decode<HistoryRecord> {
  static Result<HistoryRecord> from(const Json& v);
};

// The file's text for a list: indented by two blanks, non-ASCII as is, "[]" when empty,
// no final line break. Message: "序列化失败：{}".
Result<std::string> serialize_history(const std::vector<HistoryRecord>& records);

// The stored list, oldest first; anything unreadable counts as an empty history.
std::vector<HistoryRecord> load_history_file(const std::string& path);

// Replaces the file with the list: written whole to a temporary file beside it, then renamed over
// it, so a failed write never damages the stored runs. Messages: "序列化失败：{}", "写入失败：{}".
Status save_history_file(const std::string& path, const std::vector<HistoryRecord>& records);

// The commands' bodies. The data-folder messages are "无法获取数据目录：{}", "无法创建数据目录：{}".
Status history_add(const HistoryRecord& record);
std::vector<HistoryRecord> history_list();  // newest first; never fails
Result<HistoryRecord> history_load(const std::string& id);  // "记录不存在" when absent
Status history_delete(const std::string& id);

}  // namespace lintora
