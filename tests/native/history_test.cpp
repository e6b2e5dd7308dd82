// History store: file format, add/list/load/delete rules, unreadable files, and safe rewriting.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/all_commands.h"
#include "app/history.h"
#include "core/command_table.h"
#include "core/os_error.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

HistoryRecord record(const std::string& id, std::string source = "原文") {
  HistoryRecord r;
  r.id = id;
  r.time = "2025-03-08 14:05:09";
  r.sub_name = "a.srt";
  r.format = "SRT";
  r.sub_count = 1;
  r.source_name = "b.txt";
  r.source_chars = 2;
  r.diff_count = 1;
  r.applied_count = 1;
  r.subs = {{1, 0, 1500, "在见"}};
  r.source = std::move(source);
  r.results = {{1, true, 0.8, "再见", "再见", {{"replace", "在", "再", 0, 0, "疑似同音"}}, ""}};
  return r;
}

std::string numbered(int i) {
  std::string id = "r";
  id += std::to_string(i);
  return id;
}

// Each test gets its own data folder through XDG_DATA_HOME.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testing::TempDir>("lintora-history");
    base_ = temp_->path();
    ::setenv("XDG_DATA_HOME", base_.c_str(), 1);
    folder_ = base_ + "/com.koravex.lintora";
    file_ = folder_ + "/history.json";
  }
  void TearDown() override {
    ::chmod(folder_.c_str(), 0755);  // so the folder can be removed
    temp_.reset();
  }

  std::string file_text() const { return read_whole_file(file_).value(); }
  void write_file(const std::string& text) {
    fs::create_directories(folder_);
    ASSERT_TRUE(write_whole_file(file_, text).ok());
  }
  std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    for (const auto& r : history_list()) ids.push_back(r.id);
    return ids;
  }
  std::vector<std::string> stored_ids() {
    std::vector<std::string> ids;
    for (const auto& r : load_history_file(file_)) ids.push_back(r.id);
    return ids;
  }
  Result<Json> call(const std::string& name, const Json& args) {
    static const CommandTable table = build_command_table();
    AppContext ctx;
    return table.call(name, args, ctx);
  }

  std::unique_ptr<testing::TempDir> temp_;
  std::string base_, folder_, file_;
};

TEST_F(HistoryTest, FileFormat) {
  HistoryRecord r = record("1741413909000_ab3de");
  r.subs.push_back({2, 1500, 3000, "引号\"、反斜杠\\、/斜杠\n\t\x01"});
  r.results[0].confidence = 1;
  r.results.push_back({2, false, 0.125, "", "", {}, ""});
  ASSERT_TRUE(history_add(r).ok());
  const std::string expected = R"([
  {
    "id": "1741413909000_ab3de",
    "time": "2025-03-08 14:05:09",
    "sub_name": "a.srt",
    "format": "SRT",
    "sub_count": 1,
    "source_name": "b.txt",
    "source_chars": 2,
    "diff_count": 1,
    "applied_count": 1,
    "subs": [
      {
        "index": 1,
        "start_ms": 0,
        "end_ms": 1500,
        "text": "在见"
      },
      {
        "index": 2,
        "start_ms": 1500,
        "end_ms": 3000,
        "text": "引号\"、反斜杠\\、/斜杠\n\t\u0001"
      }
    ],
    "source": "原文",
    "results": [
      {
        "index": 1,
        "matched": true,
        "confidence": 1.0,
        "source_text": "再见",
        "corrected_text": "再见",
        "diffs": [
          {
            "diff_type": "replace",
            "sub_char": "在",
            "src_char": "再",
            "pos_sub": 0,
            "pos_src": 0,
            "hint": "疑似同音"
          }
        ],
        "note": ""
      },
      {
        "index": 2,
        "matched": false,
        "confidence": 0.125,
        "source_text": "",
        "corrected_text": "",
        "diffs": [],
        "note": ""
      }
    ]
  }
])";
  EXPECT_EQ(file_text(), expected);  // no final line break

  auto loaded = call("kv_history_load", {{"id", r.id}});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->dump(), to_json(r).dump());

  ASSERT_TRUE(history_delete(r.id).ok());
  EXPECT_EQ(file_text(), "[]");
}

TEST_F(HistoryTest, AddReplacesTheSameIdAndKeepsTwenty) {
  for (const char* id : {"A", "B", "C"}) ASSERT_TRUE(history_add(record(id)).ok());
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"C", "B", "A"}));
  ASSERT_TRUE(history_add(record("A", "新的原文")).ok());
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(history_load("A")->source, "新的原文");

  for (int i = 0; i < 17; ++i) ASSERT_TRUE(history_add(record(numbered(i))).ok());
  EXPECT_EQ(stored_ids().size(), 20u);
  ASSERT_TRUE(history_add(record("newest")).ok());
  auto ids = stored_ids();
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), "C");  // B, the oldest, is gone
  EXPECT_EQ(ids.back(), "newest");
}

TEST_F(HistoryTest, OversizedFileIsTrimmedOnlyByAdd) {
  std::vector<HistoryRecord> many;
  for (int i = 0; i < 23; ++i) many.push_back(record(numbered(i)));
  fs::create_directories(folder_);
  ASSERT_TRUE(save_history_file(file_, many).ok());
  EXPECT_EQ(listed_ids().size(), 23u);
  EXPECT_TRUE(history_load("r0").ok());
  ASSERT_TRUE(history_delete("r5").ok());
  EXPECT_EQ(stored_ids().size(), 22u);
  ASSERT_TRUE(history_add(record("x")).ok());
  auto ids = stored_ids();
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), "r3");  // r0..r2 trimmed
  EXPECT_EQ(ids.back(), "x");
}

TEST_F(HistoryTest, ListAnswersSummariesNewestFirst) {
  auto empty = call("kv_history_list", Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->dump(), "[]");
  EXPECT_FALSE(fs::exists(file_));  // listing creates no file

  ASSERT_TRUE(history_add(record("A")).ok());
  ASSERT_TRUE(history_add(record("B")).ok());
  auto listed = call("kv_history_list", Json::object());
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->dump(),
            R"([{"id":"B","time":"2025-03-08 14:05:09","sub_name":"a.srt","format":"SRT","sub_count":1,)"
            R"("source_name":"b.txt","source_chars":2,"diff_count":1,"applied_count":1},)"
            R"({"id":"A","time":"2025-03-08 14:05:09","sub_name":"a.srt","format":"SRT","sub_count":1,)"
            R"("source_name":"b.txt","source_chars":2,"diff_count":1,"applied_count":1}])");
}

TEST_F(HistoryTest, LoadAndDeleteUnknownIds) {
  EXPECT_EQ(call("kv_history_load", {{"id", "nope"}}).error(), "记录不存在");
  ASSERT_TRUE(history_add(record("A")).ok());
  ASSERT_TRUE(history_add(record("B")).ok());
  const std::string before = file_text();
  EXPECT_EQ(history_load("a").error(), "记录不存在");  // ids compare byte for byte
  auto deleted = call("kv_history_delete", {{"id", "nope"}});
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  EXPECT_TRUE(deleted->is_null());
  EXPECT_EQ(file_text(), before);
}

TEST_F(HistoryTest, RecordsTravelWithoutExtraKeys) {
  Json j = to_json(record("A"));
  j["page_only"] = true;
  j["results"][0]["saved_text"] = "页面自用";
  j["subs"][0]["x"] = 1;
  ASSERT_TRUE(call("kv_history_add", {{"record", j}}).ok());
  EXPECT_EQ(file_text().find("page_only"), std::string::npos);
  EXPECT_EQ(file_text().find("saved_text"), std::string::npos);
  EXPECT_EQ(call("kv_history_load", {{"id", "A"}})->dump(), to_json(record("A")).dump());
}

TEST_F(HistoryTest, UndecodableRecordLeavesTheFileAlone) {
  ASSERT_TRUE(history_add(record("A")).ok());
  const std::string before = file_text();
  struct Case {
    const char* name;
    const char* key;
    Json value;  // null: remove the key
    const char* expected;
  };
  const Case cases[] = {
      {"missing key", "source", nullptr, "invalid args `record` for command `kv_history_add`: missing field `source`"},
      {"negative count", "sub_count", -1,
       "invalid args `record` for command `kv_history_add`: invalid value: integer `-1`, expected u64"},
      {"fractional count", "diff_count", 1.5,
       "invalid args `record` for command `kv_history_add`: invalid type: floating point `1.5`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = to_json(record("B"));
    if (c.value.is_null()) {
      j.erase(c.key);
    } else {
      j[c.key] = c.value;
    }
    EXPECT_EQ(call("kv_history_add", {{"record", j}}).error(), c.expected);
    EXPECT_EQ(file_text(), before);
  }
}

TEST_F(HistoryTest, UnreadableFilesCountAsEmpty) {
  const std::string good = serialize_history({record("A")}).value();
  struct Case {
    const char* name;
    std::string text;
  };
  Json missing_key = Json::parse(good);
  missing_key[0].erase("format");
  Json null_count = Json::parse(good);
  null_count[0]["applied_count"] = nullptr;
  const Case cases[] = {
      {"cut off", good.substr(0, good.size() / 2)},
      {"trailing text", good + " x"},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"not UTF-8", "[\"\xFF\"]"},
      {"record lacking a key", missing_key.dump()},
      {"null count", null_count.dump()},
      {"object instead of array", "{}"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.text);
    EXPECT_TRUE(history_list().empty());
    EXPECT_EQ(history_load("A").error(), "记录不存在");
    ASSERT_TRUE(history_add(record("B")).ok());
    EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B"}));
  }
  write_file(good + "\n  ");  // trailing blanks are fine
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"A"}));
}

TEST_F(HistoryTest, DataFolderFailures) {
  const std::string not_a_folder = base_ + "/plain-file";
  ASSERT_TRUE(write_whole_file(not_a_folder, "x").ok());
  ::setenv("XDG_DATA_HOME", not_a_folder.c_str(), 1);
  const std::string message = "无法创建数据目录：Not a directory (os error 20)";
  EXPECT_EQ(history_add(record("A")).error(), message);
  EXPECT_EQ(history_load("A").error(), message);
  EXPECT_EQ(history_delete("A").error(), message);
  auto listed = call("kv_history_list", Json::object());
  ASSERT_TRUE(listed.ok());  // listing never fails
  EXPECT_EQ(listed->dump(), "[]");
}

// No temporary file may stay behind in the data folder.
std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(HistoryTest, FailedWriteKeepsTheStoredRuns) {
  for (const char* id : {"A", "B"}) ASSERT_TRUE(history_add(record(id)).ok());
  const std::string before = file_text();

  // A disk that fills up mid-write: writes beyond the limit fail with EFBIG (works as root too).
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = before.size() + 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto added = history_add(record("C", std::string(4096, 'x')));
  auto removed = history_delete("A");  // shorter than before: fits, so it succeeds
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_EQ(added.error(), "写入失败：File too large (os error 27)");
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(folder_entries(folder_), (std::vector<std::string>{"history.json"}));
}

TEST_F(HistoryTest, UnwritableFolderKeepsTheStoredRuns) {
  ASSERT_TRUE(history_add(record("A")).ok());
  const std::string before = file_text();
  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  if (::access(folder_.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  EXPECT_EQ(history_add(record("B")).error(), "写入失败：Permission denied (os error 13)");
  EXPECT_EQ(history_delete("A").error(), "写入失败：Permission denied (os error 13)");
  EXPECT_EQ(file_text(), before);
}

TEST_F(HistoryTest, ReplacedFileKeepsItsPermissions) {
  ASSERT_TRUE(history_add(record("A")).ok());
  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  ASSERT_TRUE(history_add(record("B")).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace lintora
