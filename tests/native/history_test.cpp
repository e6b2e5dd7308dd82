// History store: add/list/load/delete rules, the run files and their index, taking over an older
// single file, files that cannot be read, failed writes, and saves from two processes at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "core/command_table.h"
#include "app/all_commands.h"
#include "app/history.h"
#include "core/os_error.h"
#include "temp_dir.h"

namespace lintora {
namespace {

namespace fs = std::filesystem;

// Builds a complete run whose fields are fixed, so two records with the same id and source
// serialise to the same bytes. The source argument lets a test tell a re-saved run from the
// earlier one (for example "新的原文" or "再来") or make a run too large to write, as with 4096 'x'.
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

// "p<p>-<k>": the k-th run saved by child process p.
std::string child_id(int p, int k) {
  // For example, child_id(0, 8) gives "p0-8". Because the process number is part of the id, no two
  // runs from either child share an id, so a lost save shows up as a missing entry in the set of
  // stored ids.
  std::string id = "p";
  id += std::to_string(p);
  id += "-";
  id += std::to_string(k);
  return id;
}

std::string numbered(int i) {
  // Gives "r0", "r1" and so on. Tests add these in increasing order, so the lowest numbers are the
  // oldest runs and are the first to be trimmed.
  std::string id = "r";
  id += std::to_string(i);
  return id;
}

// Each test gets its own data folder through XDG_DATA_HOME.
class HistoryTest : public ::testing::Test {
 protected:
  // Every test, and every case of the looping tests that call TearDown and then SetUp, gets a new
  // temporary folder. setenv with overwrite 1 replaces the value left by the previous test, so the
  // store looks for its data under this folder alone.
  void SetUp() override {
    dir_.emplace("lintora-history");
    base_ = dir_->path();
    ::setenv("XDG_DATA_HOME", base_.c_str(), 1);
    // The data folder holds the run store and, beside it, the single older file history.json, so
    // migration and set-aside files can be looked for in folder_.
    folder_ = base_ + "/com.koravex.lintora";
    store_ = folder_ + "/history";
    index_ = store_ + "/index.json";
    legacy_ = folder_ + "/history.json";
  }
  // Write permission goes back on both folders before the folder is removed, because one test
  // leaves store_ at 0555 and its entries cannot be deleted while it stays that way. A chmod on a
  // path that does not exist just returns an error, and that error is ignored here.
  void TearDown() override {
    ::chmod(folder_.c_str(), 0755);
    ::chmod(store_.c_str(), 0755);
    dir_.reset();
  }

  static std::string text_of(const std::string& path) { return read_whole_file(path).value(); }
  // The data folder is created first because nothing has made it yet. An ASSERT inside this void
  // helper only returns from the helper, so the calling test carries on after a failed write.
  void write_legacy(const std::string& text) {
    fs::create_directories(folder_);
    ASSERT_TRUE(write_whole_file(legacy_, text).ok());
  }
  // history_list answers newest first. For example, after adding A, B and C this gives C, B, A.
  std::vector<std::string> listed_ids() {
    std::vector<std::string> ids;
    for (const auto& r : history_list()) ids.push_back(r.id);
    return ids;
  }
  // Oldest first, as saved.
  std::vector<std::string> stored_ids() {
    auto ids = listed_ids();
    std::reverse(ids.begin(), ids.end());
    return ids;
  }
  // Names in a folder starting with prefix, sorted.
  static std::vector<std::string> names_in(const std::string& folder, const std::string& prefix = "") {
    // The error_code overload yields an empty list for a missing folder instead of throwing. An
    // empty prefix matches every name, since rfind("", 0) is 0. Sorting removes any dependence on
    // the order the directory happens to list its entries.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The run file of a stored id.
  std::string run_file_of(const std::string& id) {
    // Reads the index fresh on every call. Each entry in "runs" pairs an id with a file name
    // relative to store_. An id that is not in the index gives "", and a later read of that path
    // then fails.
    Json index = Json::parse(text_of(index_));
    for (const Json& run : index["runs"]) {
      if (run["id"] == id) return store_ + "/" + run["file"].get<std::string>();
    }
    return "";
  }
  Result<Json> call(const std::string& name, const Json& args) {
    // The table is built once per process and shared by every test. Each call gets its own
    // AppContext, so no context state carries from one call to the next.
    static const CommandTable table = build_command_table();
    AppContext ctx;
    return table.call(name, args, ctx);
  }

  // An optional, so that SetUp can construct a new temporary folder after TearDown has reset the
  // old one.
  std::optional<testing::TempDir> dir_;
  std::string base_, folder_, store_, index_, legacy_;
};

// The single-file form of older versions, as the migration reads it and save_history_file writes it.
TEST_F(HistoryTest, OlderSingleFileFormat) {
  HistoryRecord r = record("1741413909000_ab3de");
  r.subs.push_back({2, 1500, 3000, "引号\"、反斜杠\\、/斜杠\n\t\x01"});
  // An integral confidence must still be written as 1.0. The second result's 0.125 is exact in
  // binary, so it prints without rounding.
  r.results[0].confidence = 1;
  r.results.push_back({2, false, 0.125, "", "", {}, ""});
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
  EXPECT_EQ(serialize_history({r}).value(), expected);  // no final line break
  // An empty history serialises to "[]" with nothing inside it.
  EXPECT_EQ(serialize_history({}).value(), "[]");

  // The same run through the store comes back key for key.
  ASSERT_TRUE(history_add(r).ok());
  auto loaded = call("kv_history_load", {{"id", r.id}});
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // Comparing the full dump against to_json(r) shows that every field, the escaped text included,
  // survives a save to a run file and a load back.
  EXPECT_EQ(loaded->dump(), to_json(r).dump());
  ASSERT_TRUE(history_delete(r.id).ok());
  EXPECT_TRUE(history_list().empty());
  // The "r-" prefix is how run files are named in the store, so this shows that deleting the only
  // run also removes its file.
  EXPECT_EQ(names_in(store_, "r-"), std::vector<std::string>{});
}

TEST_F(HistoryTest, AddReplacesTheSameIdAndKeepsTwenty) {
  for (const char* id : {"A", "B", "C"}) ASSERT_TRUE(history_add(record(id)).ok());
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"C", "B", "A"}));
  ASSERT_TRUE(history_add(record("A", "新的原文")).ok());
  // Re-adding A moves it to the newest place rather than leaving it where it was. The order goes
  // from A, B, C to B, C, A.
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(history_load("A")->source, "新的原文");

  // 3 + 17 = 20 runs, which is exactly the limit, so nothing is trimmed yet.
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(history_add(record(numbered(i))).ok());
  EXPECT_EQ(stored_ids().size(), 20u);
  ASSERT_TRUE(history_add(record("newest")).ok());
  auto ids = stored_ids();
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), "C");  // B, the oldest, is gone
  EXPECT_EQ(ids.back(), "newest");
  // One file per stored run: replaced and trimmed runs leave no file behind.
  EXPECT_EQ(names_in(store_, "r-").size(), 20u);
  EXPECT_EQ(history_load("B").error(), "记录不存在");
}

// 23 runs from an older file are listed and loaded untouched, and a delete leaves 22. Only an add
// trims: 22 + 1 = 23, so the three oldest, r0, r1 and r2, are dropped and r3 becomes the oldest.
TEST_F(HistoryTest, OversizedOlderFileIsTrimmedOnlyByAdd) {
  std::vector<HistoryRecord> many;
  for (int i = 0; i < 23; ++i) many.push_back(record(numbered(i)));
  fs::create_directories(folder_);
  ASSERT_TRUE(save_history_file(legacy_, many).ok());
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

// Before any save, listing answers an empty array and creates neither the index nor the older
// file.
TEST_F(HistoryTest, ListAnswersSummariesNewestFirst) {
  auto empty = call("kv_history_list", Json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->dump(), "[]");
  EXPECT_FALSE(fs::exists(index_));  // listing writes nothing
  EXPECT_FALSE(fs::exists(legacy_));

  ASSERT_TRUE(history_add(record("A")).ok());
  ASSERT_TRUE(history_add(record("B")).ok());
  auto listed = call("kv_history_list", Json::object());
  ASSERT_TRUE(listed.ok());
  // Summaries carry only the index fields, in this key order. The subs, source and results are
  // left out.
  EXPECT_EQ(listed->dump(),
            R"([{"id":"B","time":"2025-03-08 14:05:09","sub_name":"a.srt","format":"SRT","sub_count":1,)"
            R"("source_name":"b.txt","source_chars":2,"diff_count":1,"applied_count":1},)"
            R"({"id":"A","time":"2025-03-08 14:05:09","sub_name":"a.srt","format":"SRT","sub_count":1,)"
            R"("source_name":"b.txt","source_chars":2,"diff_count":1,"applied_count":1}])");
  // Listing reads the index alone: the run files may be large.
  ASSERT_TRUE(write_whole_file(run_file_of("A"), "not read by a listing").ok());
  // A's run file now holds text that is not JSON, yet both runs are still listed. This shows a
  // listing never opens run files.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(HistoryTest, LoadAndDeleteUnknownIds) {
  EXPECT_EQ(call("kv_history_load", {{"id", "nope"}}).error(), "记录不存在");
  ASSERT_TRUE(history_add(record("A")).ok());
  ASSERT_TRUE(history_add(record("B")).ok());
  const std::string before = text_of(index_);
  // A lower-case "a" does not find the run "A".
  EXPECT_EQ(history_load("a").error(), "记录不存在");  // ids compare byte for byte
  auto deleted = call("kv_history_delete", {{"id", "nope"}});
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  EXPECT_TRUE(deleted->is_null());
  // Deleting an unknown id succeeds with null and leaves the index byte for byte unchanged, so no
  // rewrite happened.
  EXPECT_EQ(text_of(index_), before);
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(HistoryTest, RecordsTravelWithoutExtraKeys) {
  Json j = to_json(record("A"));
  // Unknown keys are added at the top level, in a result and in a sub. The short key "x" cannot be
  // searched for in the stored text, so its removal is shown by the exact comparison of the loaded
  // run below.
  j["page_only"] = true;
  j["results"][0]["saved_text"] = "页面自用";
  j["subs"][0]["x"] = 1;
  ASSERT_TRUE(call("kv_history_add", {{"record", j}}).ok());
  const std::string stored = text_of(run_file_of("A")) + text_of(index_);
  EXPECT_EQ(stored.find("page_only"), std::string::npos);
  EXPECT_EQ(stored.find("saved_text"), std::string::npos);
  EXPECT_EQ(call("kv_history_load", {{"id", "A"}})->dump(), to_json(record("A")).dump());
}

TEST_F(HistoryTest, UndecodableRecordLeavesTheStoreAlone) {
  ASSERT_TRUE(history_add(record("A")).ok());
  const std::string before = text_of(index_);
  struct Case {
    const char* name;
    const char* key;
    Json value;  // null: remove the key
    const char* expected;
  };
  // Each case starts from a fresh copy of record B and breaks it in one way. The error names the
  // argument, the command and the field or value at fault.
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
    // A rejected record writes nothing: the index keeps its bytes and only A's run file exists.
    EXPECT_EQ(text_of(index_), before);
    EXPECT_EQ(names_in(store_, "r-").size(), 1u);
  }
}

// An older history.json is taken over on first use, once, and kept under another name.
TEST_F(HistoryTest, OlderFileIsTakenOverAndKept) {
  // The older file stores runs oldest first, so the first listing migrates it and answers C, B, A.
  const std::string old = serialize_history({record("A"), record("B"), record("C", "丙")}).value();
  write_legacy(old);
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_FALSE(fs::exists(legacy_));
  // The older file is renamed rather than rewritten, so its bytes stay exactly as they were.
  EXPECT_EQ(text_of(legacy_ + ".migrated"), old);
  EXPECT_EQ(history_load("C")->source, "丙");
  ASSERT_TRUE(history_add(record("D")).ok());
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"D", "C", "B", "A"}));
  // A second older file appearing later is not mixed in while the store exists.
  write_legacy(serialize_history({record("Z")}).value());
  // Z is ignored because the store already exists. Taking over Z would also have left a notice,
  // and the notice is empty.
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"D", "C", "B", "A"}));
  EXPECT_EQ(history_take_notice(), "");
}

// An older file that cannot be read whole is never overwritten: it is set aside with its bytes, the
// runs that can be read are kept, and the user is told once.
TEST_F(HistoryTest, UnreadableOlderFileIsSetAsideAndTheReadableRunsKept) {
  const std::string good = serialize_history({record("A")}).value();
  Json two = Json::parse(serialize_history({record("A"), record("B")}).value());
  // Both damaged variants break only the first record, A. B stays readable, which is why those two
  // cases keep B.
  Json missing_key = two;
  missing_key[0].erase("format");
  Json null_count = two;
  null_count[0]["applied_count"] = nullptr;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> kept;
  };
  // The cut-off, trailing-text, byte-order-mark, non-UTF-8, object and empty cases each keep
  // nothing. The file is still set aside with its exact bytes.
  const Case cases[] = {
      {"cut off", good.substr(0, good.size() / 2), {}},
      {"trailing text", good + " x", {}},
      {"byte-order mark", "\xEF\xBB\xBF" + good, {}},
      {"not UTF-8", "[\"\xFF\"]", {}},
      {"record lacking a key", missing_key.dump(), {"B"}},
      {"null count", null_count.dump(), {"B"}},
      {"object instead of array", "{}", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh data folder for each case, so set-aside files and notices from earlier cases cannot
    // be counted here.
    TearDown();
    SetUp();
    write_legacy(c.text);
    auto listed = listed_ids();
    EXPECT_EQ(listed, c.kept);
    EXPECT_EQ(history_load("A").error(), "记录不存在");
    const auto aside = names_in(folder_, "history.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(text_of(folder_ + "/" + aside[0]), c.text);
    const std::string notice = history_take_notice();
    EXPECT_NE(notice.find(aside[0]), std::string::npos) << notice;
    EXPECT_EQ(history_take_notice(), "");  // told once
    // After a failure the store still works: N is saved after whatever runs were kept.
    ASSERT_TRUE(history_add(record("N")).ok());
    auto expected = c.kept;
    expected.push_back("N");
    EXPECT_EQ(stored_ids(), expected);
  }
  TearDown();
  SetUp();
  // Trailing whitespace after the array is accepted, so A is taken over and nothing is set aside.
  write_legacy(good + "\n  ");  // trailing blanks are fine
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"A"}));
}

// A run file cut short (a crash, a full disk of an older version) costs that run only.
TEST_F(HistoryTest, RunFileCutShortIsSkippedAndTheOthersKept) {
  for (const char* id : {"A", "B", "C"}) ASSERT_TRUE(history_add(record(id)).ok());
  const std::string b = run_file_of("B");
  const std::string text = text_of(b);
  // B's run file is cut to half its bytes, which leaves JSON that cannot be parsed.
  ASSERT_TRUE(write_whole_file(b, text.substr(0, text.size() / 2)).ok());
  EXPECT_TRUE(history_load("A").ok());
  EXPECT_TRUE(history_load("C").ok());
  EXPECT_EQ(history_load("B").error(), "记录不存在");
  EXPECT_EQ(listed_ids(), (std::vector<std::string>{"C", "A"}));
  // The damaged file is renamed to its own name followed by ".unreadable-" and more text, so its
  // bytes can still be read.
  const auto aside = names_in(store_, fs::path(b).filename().string() + ".unreadable-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(text_of(store_ + "/" + aside[0]), text.substr(0, text.size() / 2));
  auto notice = call("kv_history_notice", Json::object());
  ASSERT_TRUE(notice.ok());
  ASSERT_TRUE(notice->is_string());
  EXPECT_NE(notice->get<std::string>().find(aside[0]), std::string::npos);
  // The notice command answers the text once and null after that.
  EXPECT_TRUE(call("kv_history_notice", Json::object())->is_null());
  ASSERT_TRUE(history_add(record("D")).ok());
  // B has also left the index, so the next save lists only A, C and D.
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"A", "C", "D"}));
}

// An index that cannot be read is set aside, not overwritten, and rebuilt from the run files.
TEST_F(HistoryTest, UnreadableIndexIsSetAsideAndRebuilt) {
  // The damaged indexes are a byte-order mark before an object, text that is not JSON, an empty
  // file, and valid JSON whose run entry has no "file".
  const char* damages[] = {"\xEF\xBB\xBF{}", "garbage", "", "{\"next\":1,\"runs\":[{\"id\":\"A\"}]}"};
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    TearDown();
    SetUp();
    for (const char* id : {"A", "B", "C"}) ASSERT_TRUE(history_add(record(id)).ok());
    ASSERT_TRUE(history_add(record("A", "再来")).ok());
    ASSERT_TRUE(write_whole_file(index_, damage).ok());
    // The rebuilt index keeps A as the newest run, after its re-save, and loads the newer copy
    // with the source "再来".
    EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(history_load("A")->source, "再来");
    const auto aside = names_in(store_, "index.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(text_of(store_ + "/" + aside[0]), damage);
    EXPECT_NE(history_take_notice(), "");
  }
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
  // Listing hides the failure and answers an empty array, while add, load and delete report it.
  ASSERT_TRUE(listed.ok());  // listing never fails
  EXPECT_EQ(listed->dump(), "[]");
}

TEST_F(HistoryTest, FailedWriteKeepsTheStoredRuns) {
  for (const char* id : {"A", "B"}) ASSERT_TRUE(history_add(record(id)).ok());
  const std::string before = text_of(index_);
  const auto files = names_in(store_);

  // A disk that fills up mid-write: writes beyond the limit fail with EFBIG (works as root too).
  struct sigaction ignore {}, old_action {};
  // By default, writing past RLIMIT_FSIZE sends SIGXFSZ, which ends the process. Ignoring the
  // signal makes the write fail with EFBIG instead, which is error 27 in the message.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // 2048 bytes is smaller than C's 4096-byte source, so C's run file cannot be written, while an
  // index holding two entries still fits.
  small.rlim_cur = 2048;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto added = history_add(record("C", std::string(4096, 'x')));
  // The limits are put back right after these two calls so that the checks below can read and
  // write normally.
  auto removed = history_delete("A");  // a small index: fits, so it succeeds
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_EQ(added.error(), "写入失败：File too large (os error 27)");
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(stored_ids(), (std::vector<std::string>{"B"}));
  EXPECT_TRUE(history_load("B").ok());
  // No temporary file stays behind, and A's file went with it.
  EXPECT_EQ(names_in(store_).size(), files.size() - 1);
  for (const auto& name : names_in(store_)) EXPECT_EQ(name.find("lintora-tmp"), std::string::npos) << name;
}

TEST_F(HistoryTest, UnwritableFolderKeepsTheStoredRuns) {
  ASSERT_TRUE(history_add(record("A")).ok());
  const std::string before = text_of(index_);
  // 0555 removes write permission from the store folder, so run files cannot be created, renamed
  // or removed.
  ASSERT_EQ(::chmod(store_.c_str(), 0555), 0);
  // A user who may write regardless of the mode bits, such as root, would make the expected errors
  // impossible, so the test is skipped for them.
  if (::access(store_.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  EXPECT_EQ(history_add(record("B")).error(), "写入失败：Permission denied (os error 13)");
  // Delete fails too, and A stays both in the index and loadable.
  EXPECT_EQ(history_delete("A").error(), "写入失败：Permission denied (os error 13)");
  EXPECT_EQ(text_of(index_), before);
  EXPECT_TRUE(history_load("A").ok());
}

TEST_F(HistoryTest, ReplacedIndexKeepsItsPermissions) {
  ASSERT_TRUE(history_add(record("A")).ok());
  // The owner-only mode must carry over to the index that replaces this one on the next save.
  ASSERT_EQ(::chmod(index_.c_str(), 0600), 0);
  ASSERT_TRUE(history_add(record("B")).ok());
  struct stat st {};
  ASSERT_EQ(::stat(index_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Two processes saving at once: the lock serialises them, so no run saved by either is lost.
TEST_F(HistoryTest, TwoProcessesSavingAtOnceLoseNothing) {
  constexpr int kRounds = 10;
  // The older run, plus 9 runs from child 0 and 10 from child 1, makes 20. Any lost save leaves
  // fewer than 20 distinct ids, and any trimming would drop "older".
  constexpr int kEach = 10;  // two processes, twenty runs: exactly the limit
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    ASSERT_TRUE(history_add(record("older")).ok());
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
      // Both children are forked before either is waited for, so their saves can overlap.
      children[p] = ::fork();
      ASSERT_GE(children[p], 0);
      if (children[p] == 0) {
        int failures = 0;
        // Child 0 saves one run fewer, which keeps the total at exactly 20.
        for (int k = 0; k < kEach - (p == 0 ? 1 : 0); ++k) {
          // The child's exit status is its number of failed adds. _exit skips the handlers
          // inherited from the test process.
          if (!history_add(record(child_id(p, k))).ok()) ++failures;
        }
        ::_exit(failures);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // A child that crashed or had a save fail shows up here as a failure.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto ids = stored_ids();
    std::set<std::string> got(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(got.size(), 20u);
    EXPECT_TRUE(got.count("older"));
    for (int p = 0; p < 2; ++p) {
      for (int k = 0; k < kEach - (p == 0 ? 1 : 0); ++k) EXPECT_TRUE(got.count(child_id(p, k)));
    }
    // One run file per stored run, so neither child left an extra or orphaned file.
    EXPECT_EQ(names_in(store_, "r-").size(), 20u);
  }
}

}  // namespace
}  // namespace lintora

namespace lintora {
namespace {

class HistoryDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    // This fixture creates the history folder up front and writes no index, so each test chooses
    // what the store finds there.
    dir_.emplace("lintora-history-damage");
    ::setenv("XDG_DATA_HOME", dir_->path().c_str(), 1);
    store_ = dir_->path() + "/com.koravex.lintora/history";
    fs::create_directories(store_);
  }
  void TearDown() override { dir_.reset(); }
  std::optional<testing::TempDir> dir_;
  std::string store_;
};

// Many damaged run files and no index: each is set aside, and the user reads one line about them
// all, written once.
TEST_F(HistoryDamage, ManySetAsideFilesMakeOneNoticeLine) {
  // The index is removed after A is saved, so the next listing has to rebuild it from the run
  // files.
  ASSERT_TRUE(history_add(record("A")).ok());
  ::unlink((store_ + "/index.json").c_str());
  for (int k = 1; k <= 300; ++k)
    ASSERT_TRUE(write_whole_file(store_ + "/r-" + std::to_string(k) + ".json", "{\"broken\":").ok());
  // Only A survives the rebuild.
  EXPECT_EQ(history_list().size(), 1u);
  size_t aside = 0;
  for (const auto& e : fs::directory_iterator(store_))
    aside += e.path().filename().string().find(".unreadable-") != std::string::npos;
  EXPECT_EQ(aside, 300u);
  const std::string notice = history_take_notice();
  EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
  // The notice starts with the count and the naming pattern, then gives one example name. It stays
  // on one line even with 300 files.
  EXPECT_EQ(notice.rfind("300 个历史记录文件无法读取，已另存为 *.unreadable-*（如 r-", 0), 0u) << notice;
  EXPECT_EQ(history_take_notice(), "");
}

// Links inside the data folder are never followed: the notice and the index pointing elsewhere
// neither show nor change what they point to.
TEST_F(HistoryDamage, LinksInTheDataFolderAreNotFollowed) {
  const std::string outside = dir_->path() + "/outside.txt";
  ASSERT_TRUE(write_whole_file(outside, "别人的文件").ok());
  // notice.txt in the store is a link to a file outside it. Whatever the store writes or reads as
  // its notice must not go through this link.
  ASSERT_EQ(::symlink(outside.c_str(), (store_ + "/notice.txt").c_str()), 0);
  ASSERT_TRUE(history_add(record("A")).ok());
  // Saving with no damage makes no notice, even though the link exists.
  EXPECT_EQ(history_take_notice(), "");
  // a damaged index makes a notice: it is written as the store's own file, not through the link
  ASSERT_TRUE(write_whole_file(store_ + "/index.json", "garbage").ok());
  // The damaged index makes a notice. Afterwards the outside file's bytes are unchanged, and its
  // text does not appear in the notice.
  EXPECT_EQ(history_list().size(), 1u);
  EXPECT_EQ(read_whole_file(outside).value(), "别人的文件");
  const std::string notice = history_take_notice();
  EXPECT_NE(notice.find("index.json.unreadable-"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("别人的文件"), std::string::npos);
  EXPECT_EQ(read_whole_file(outside).value(), "别人的文件");

  // an index that is a link is not read through
  const std::string copy = dir_->path() + "/index-copy.json";
  // The copy has the same content as the real index, so only the fact that index.json is a link
  // can make the store rebuild it.
  ASSERT_TRUE(write_whole_file(copy, read_whole_file(store_ + "/index.json").value()).ok());
  ::unlink((store_ + "/index.json").c_str());
  ASSERT_EQ(::symlink(copy.c_str(), (store_ + "/index.json").c_str()), 0);
  EXPECT_EQ(history_list().size(), 1u);  // rebuilt from the run files
  struct stat st {};
  // lstat looks at index.json itself rather than its target, so this shows the link itself was
  // replaced by a regular file.
  ASSERT_EQ(::lstat((store_ + "/index.json").c_str(), &st), 0);
  EXPECT_FALSE(S_ISLNK(st.st_mode)) << "the link was set aside and the index written anew";
}

}  // namespace
}  // namespace lintora
