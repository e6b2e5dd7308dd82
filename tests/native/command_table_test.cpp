// Dispatch: argument decoding messages, unknown names, record round trips.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/records.h"

namespace lintora {
namespace {

// This command only decodes a required subtitles list and optional opts, then echoes them back.
// The cases below therefore test argument decoding alone, with no real command body.
CommandTable echo_table() {
  CommandTable t;
  t.add("kv_echo_subs", CommandKind::kSync, [](const Args& a, AppContext&) -> Result<Json> {
    auto subs = a.get<std::vector<Subtitle>>("subtitles");
    // A decode failure is returned unchanged as the command's error, so each expected message
    // below is the decoder's own.
    if (!subs.ok()) return std::move(subs).take_error();
    auto opts = a.get_optional<AlignOptions>("opts");
    if (!opts.ok()) return std::move(opts).take_error();
    Json out = Json::object();
    out["subs"] = to_json(*subs);
    // value_or gives default AlignOptions when opts is absent or null. The cases show that this
    // default has flag_punct true, and that an empty object decodes to the same value.
    out["flag_punct"] = opts->value_or(AlignOptions{}).flag_punct;
    return out;
  });
  return t;
}

struct Case {
  const char* name;
  const char* args;
  const char* expected;  // result JSON, or the failure message
  bool ok;
};

TEST(CommandTable, DecodesArgumentsStrictly) {
  const Case cases[] = {
      {"plain", R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":5,"text":"a"}]})",
       R"({"subs":[{"index":1,"start_ms":0,"end_ms":5,"text":"a"}],"flag_punct":true})", true},
      // extra keys are ignored everywhere
      {"extra keys", R"({"subtitles":[{"index":1,"start_ms":0,"end_ms":5,"text":"a","x":1}],"y":2})",
       R"({"subs":[{"index":1,"start_ms":0,"end_ms":5,"text":"a"}],"flag_punct":true})", true},
      {"opts null", R"({"subtitles":[],"opts":null})", R"({"subs":[],"flag_punct":true})", true},
      {"opts empty", R"({"subtitles":[],"opts":{}})", R"({"subs":[],"flag_punct":true})", true},
      {"opts false", R"({"subtitles":[],"opts":{"flag_punct":false}})", R"({"subs":[],"flag_punct":false})", true},
      {"missing key", R"({})", "command kv_echo_subs missing required key subtitles", false},
      // negative, fractional and out-of-range integers never reach the body
      {"negative index", R"({"subtitles":[{"index":-1,"start_ms":0,"end_ms":5,"text":"a"}]})",
       "invalid args `subtitles` for command `kv_echo_subs`: invalid value: integer `-1`, expected u32", false},
      {"fractional index", R"({"subtitles":[{"index":1.5,"start_ms":0,"end_ms":5,"text":"a"}]})",
       "invalid args `subtitles` for command `kv_echo_subs`: invalid type: floating point `1.5`, expected u32", false},
      {"index too large", R"({"subtitles":[{"index":4294967296,"start_ms":0,"end_ms":5,"text":"a"}]})",
       "invalid args `subtitles` for command `kv_echo_subs`: invalid value: integer `4294967296`, expected u32",
       false},
      {"missing field", R"({"subtitles":[{"index":1,"start_ms":0,"text":"a"}]})",
       "invalid args `subtitles` for command `kv_echo_subs`: missing field `end_ms`", false},
      {"wrong type", R"({"subtitles":"x"})",
       "invalid args `subtitles` for command `kv_echo_subs`: invalid type: string \"x\", expected a sequence", false},
      {"bad mode", R"({"subtitles":[],"opts":{"mode":"fast"}})",
       "invalid args `opts` for command `kv_echo_subs`: invalid value: string \"fast\", expected one of `exact`, "
       "`robust`",
       false},
  };
  CommandTable t = echo_table();
  AppContext ctx;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call("kv_echo_subs", Json::parse(c.args), ctx);
    // On a wrong outcome, the trace prints whichever exists: the dumped result or the error.
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? dump_json(*r) : r.error());
    if (c.ok) {
      // The comparison is on dumped text, so key order matters: subs before flag_punct, and the
      // Subtitle keys in the order index, start_ms, end_ms, text.
      EXPECT_EQ(dump_json(*r), c.expected);
    } else {
      EXPECT_EQ(r.error(), c.expected);
    }
  }
}

// Only the exact lower-case name resolves. kv_app_version answers with LINTORA_VERSION as a JSON
// value.
TEST(CommandTable, NamesAreCaseSensitive) {
  CommandTable t = build_command_table();
  AppContext ctx;
  auto r = t.call("KV_APP_VERSION", Json::object(), ctx);
  EXPECT_FALSE(r.ok());
  auto v = t.call("kv_app_version", Json::object(), ctx);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, Json(LINTORA_VERSION));
}

// add stops the process on a repeated name even when the second kind differs, so the check must
// run in a death-test child process.
TEST(CommandTableDeathTest, RefusesANameRegisteredTwice) {
  auto register_twice = [] {
    CommandTable t;
    t.add("kv_twice", CommandKind::kSync, [](const Args&, AppContext&) -> Result<Json> { return Json(1); });
    t.add("kv_twice", CommandKind::kAsync, [](const Args&, AppContext&) -> Result<Json> { return Json(2); });
  };
  EXPECT_DEATH(register_twice(), "command kv_twice is registered twice");
}

TEST(CommandTable, TheProgramTableRegistersEveryNameOnce) {
  // build_command_table would stop on a duplicate; the names also come back sorted and unique.
  CommandTable t = build_command_table();
  std::vector<std::string> names = t.names();
  // adjacent_find only finds equal neighbours. That proves uniqueness only because the names are
  // sorted, and this test does not check the sorting itself.
  EXPECT_TRUE(std::adjacent_find(names.begin(), names.end()) == names.end());
  EXPECT_TRUE(t.contains("kv_run_align"));
  EXPECT_TRUE(t.contains("kv_check_update"));
  EXPECT_TRUE(t.contains("kv_feedback"));
}

// 5/6 checks that a double is dumped with the shortest digits that round-trip
// (0.8333333333333334). Decoding the dumped JSON must then give a record equal to the original.
TEST(Records, SubtitleResultKeepsFieldOrderAndDoubles) {
  SubtitleResult r;
  r.index = 3;
  r.matched = true;
  r.confidence = 5.0 / 6.0;
  r.source_text = "你好";
  r.corrected_text = "你好";
  // Fields in the order diff_type, sub_char, src_char, pos_sub, pos_src, hint, matching the keys
  // expected below.
  r.diffs.push_back(DiffItem{"replace", "尔", "你", 0, 0, "疑似形近"});
  r.note = "";
  EXPECT_EQ(dump_json(to_json(r)),
            R"({"index":3,"matched":true,"confidence":0.8333333333333334,"source_text":"你好","corrected_text":"你好",)"
            R"("diffs":[{"diff_type":"replace","sub_char":"尔","src_char":"你","pos_sub":0,"pos_src":0,"hint":"疑似形近"}],)"
            R"("note":""})");
  auto back = Decode<SubtitleResult>::from(to_json(r));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, r);
}

}  // namespace
}  // namespace lintora
