// The robust locating mode end to end: placement through ad-libs and skipped paragraphs, punctuation-
// neutral scores, pinyin homophones, width twins, the punctuation flag and the mode option.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/kernels/dp_core.h"
#include "align/robust/robust_align.h"
#include "align/robust/robust_chars.h"
#include "align/utf8.h"
#include "app/all_commands.h"
#include "core/command_table.h"
#include "core/records.h"

namespace lintora {
namespace {

// Encodes each code point to UTF-8 in turn.
std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// The text's characters without white space and robust punctuation.
std::u32string content_of(std::string_view text) {
  // Only '\n' and ' ' are dropped as white space, along with robust punctuation, so a located run
  // compares with its clause whatever punctuation make_script put around it.
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    Utf8Char u = decode_utf8_at(text, at);
    at += u.length;
    if (!is_robust_punct(u.code) && u.code != U'\n' && u.code != U' ') out.push_back(u.code);
  }
  return out;
}

std::vector<Subtitle> subtitles_of(const std::vector<std::string>& texts) {
  std::vector<Subtitle> subs;
  for (std::size_t i = 0; i < texts.size(); ++i)
    subs.push_back(Subtitle{static_cast<uint32_t>(i + 1), i * 1000, i * 1000 + 900, texts[i]});
  return subs;
}

// A script of clauses of 10 to 18 hanzi with Chinese punctuation; clause k is what line k reads.
struct Script {
  std::string text;
  std::vector<std::string> clauses;
};

// The seeded mt19937 makes every script the same on each run. Code points fall in base..base+2500.
// Every third clause ends with 。 and the others with ，. A newline follows every ninth clause, so
// clause 8 ends with 。 and then a paragraph break.
Script make_script(std::uint32_t seed, std::size_t count, char32_t base) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> len(10, 18), pick(0, 2500);
  Script s;
  for (std::size_t k = 0; k < count; ++k) {
    std::u32string clause;
    const int n = len(rng);
    for (int c = 0; c < n; ++c) clause.push_back(base + static_cast<char32_t>(pick(rng)));
    s.clauses.push_back(utf8(clause));
    s.text += s.clauses.back() + (k % 3 == 2 ? "。" : "，");
    if (k % 9 == 8) s.text += "\n";
  }
  return s;
}

TEST(RobustAlign, ReadingsStayOnTheirOwnWords) {
  const Script script = make_script(3, 120, 0x4E00);
  // 0x8000 to 0x89C4 does not overlap 0x4E00 to 0x57C4, so these clauses share no character with
  // the script.
  const Script other = make_script(4, 30, 0x8000);  // words the script never uses
  struct Line {
    std::string text;
    int clause;  // the clause it reads, or -1 for an unscripted line
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
  };
  std::vector<Case> cases;
  {
    Case c{"ad-lib between two read lines", {}};
    for (int k = 0; k < 20; ++k) {
      if (k == 10) c.lines.push_back({other.clauses[0], -1});
      c.lines.push_back({script.clauses[k], k});
    }
    cases.push_back(c);
  }
  {
    Case c{"ad-lib that shares one word with the script", {}};
    for (int k = 0; k < 20; ++k) {
      // substr counts bytes: 9 bytes are the first three 3-byte hanzi of clause 60.
      if (k == 10) c.lines.push_back({other.clauses[1] + script.clauses[60].substr(0, 9), -1});
      c.lines.push_back({script.clauses[k], k});
    }
    cases.push_back(c);
  }
  {
    Case c{"skipped paragraph of about 500 characters", {}};
    for (int k = 0; k < 70; ++k) {
      // 35 clauses of 10 to 18 characters skip 350 to 630 characters of script.
      if (k >= 20 && k < 55) continue;  // 35 clauses of 10..18 characters
      c.lines.push_back({script.clauses[k], k});
    }
    cases.push_back(c);
  }
  {
    Case c{"first lines read from the middle", {}};
    for (int k = 40; k < 60; ++k) c.lines.push_back({script.clauses[k], k});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    for (const Line& l : c.lines) texts.push_back(l.text);
    const auto results = run_robust_align(subtitles_of(texts), script.text, true);
    ASSERT_EQ(results.size(), c.lines.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      SCOPED_TRACE(i);
      // Unscripted lines must stay unmatched. Read lines must find exactly their clause's content
      // at full confidence, so the script's punctuation costs nothing.
      if (c.lines[i].clause < 0) {
        EXPECT_FALSE(results[i].matched);
        continue;
      }
      EXPECT_TRUE(results[i].matched);
      EXPECT_EQ(content_of(results[i].source_text), content_of(script.clauses[c.lines[i].clause]));
      EXPECT_DOUBLE_EQ(results[i].confidence, 1.0);
    }
  }
}

TEST(RobustAlign, UnrelatedSubtitlesStayUnmatchedWithoutScanningTheWholeSource) {
  const Script script = make_script(5, 3000, 0x4E00);  // about 45,000 characters
  const Script other = make_script(6, 200, 0x8000);
  // dp_cells_filled is a running counter, so the work of this one call is the difference between
  // the counts before and after.
  const uint64_t before = dp_cells_filled();
  const auto results = run_robust_align(subtitles_of(other.clauses), script.text, true);
  const uint64_t cells = dp_cells_filled() - before;
  for (const SubtitleResult& r : results) {
    EXPECT_FALSE(r.matched);
    EXPECT_EQ(r.note, "区间为空，未匹配");
    // Unmatched lines still carry a non-empty corrected text; every line here has 10 to 18
    // characters.
    EXPECT_EQ(r.corrected_text.empty(), false);
  }
  // Every line searches at most a few hundred characters, never the whole source.
  EXPECT_LT(cells, 200u * 18u * 1000u);
}

TEST(RobustAlign, Lines) {
  struct Case {
    const char* name;
    std::vector<std::string> subs;
    std::string source;
    bool flag_punct;
    std::vector<double> confidence;
    std::vector<std::vector<DiffItem>> diffs;
  };
  // Positions are byte offsets: six 3-byte hanzi put the comma at 18. A homophone replace costs
  // 0.4 spread over the line length, so six characters give 1 - 0.4/6, about 0.933. For the
  // digits, ２ sits at 6 in the line (第 3 bytes + １ 3 bytes) but at 4 in the source (第 3 + 1 1). A
  // line of only white space gives confidence 0 and no diffs.
  const Case cases[] = {
      // the script's punctuation costs nothing; it is still reported as inserts
      {"clean lines without punctuation",
       {"今天天气很好", "我们去公园散步吧"},
       "今天天气很好，我们去公园散步吧。",
       true,
       {1.0, 1.0},
       {{{"insert", "", "，", 18, 18, ""}}, {{"insert", "", "。", 24, 24, ""}}}},
      {"punctuation flag off drops punctuation-only items",
       {"今天天气很好", "我们去公园散步吧"},
       "今天天气很好，我们去公园散步吧。",
       false,
       {1.0, 1.0},
       {{}, {}}},
      {"flag off keeps word differences",
       {"今天天汽很好"},
       "今天天气很好。",
       false,
       {1.0 - 0.4 / 6},
       {{{"replace", "汽", "气", 9, 9, "疑似同音"}}}},
      // 银 and 音 share the reading yin but stand in no homophone group
      {"same reading outside the groups",
       {"这是一段好听的银乐作品"},
       "这是一段好听的音乐作品",
       true,
       {1.0 - 0.4 / 11},
       {{{"replace", "银", "音", 21, 21, "疑似同音"}}}},
      // width twins cost nothing but are still told apart
      {"full-width digits",
       {"第１２章开始了"},
       "第12章开始了",
       true,
       {1.0},
       {{{"replace", "１", "1", 3, 3, ""}, {"replace", "２", "2", 6, 4, ""}}}},
      {"punctuation written differently",
       {"你好「世界」"},
       "你好“世界”",
       true,
       {1.0},
       {{{"replace", "「", "“", 6, 6, ""}, {"replace", "」", "”", 15, 15, ""}}}},
      {"empty subtitle", {" \n"}, "今天天气很好。", true, {0.0}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto results = run_robust_align(subtitles_of(c.subs), c.source, c.flag_punct);
    ASSERT_EQ(results.size(), c.subs.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(results[i].confidence, c.confidence[i], 1e-12);
      EXPECT_EQ(results[i].diffs, c.diffs[i]);
    }
  }
}

// Random texts full of repeats, punctuation, white space and width twins: one result per subtitle in
// order, and every result consistent with itself.
TEST(RobustAlign, ResultsStayConsistentOnRandomTexts) {
  // Pieces mix sound-alike pairs, the look-alike 天 and 夫, punctuation, white space, and full- and
  // half-width twins.
  const std::vector<std::string> pieces = {"在", "再", "银", "音", "天", "夫", "，", "。", "「", " ", "\n", "１", "1", "Ａ", "a"};
  std::mt19937 rng(23);
  auto text = [&](std::size_t len) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string s;
    for (std::size_t k = 0; k < len; ++k) s += pieces[pick(rng)];
    return s;
  };
  // Lengths and counts can be zero, so an empty source, empty lines and batches with no subtitle
  // all occur.
  std::uniform_int_distribution<std::size_t> src_len(0, 200), sub_len(0, 12), count(0, 30);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const std::string source = text(src_len(rng));
    std::vector<std::string> texts(count(rng));
    for (auto& t : texts) t = text(sub_len(rng));
    const auto subs = subtitles_of(texts);
    for (bool flag : {true, false}) {
      const auto results = run_robust_align(subs, source, flag);
      ASSERT_EQ(results.size(), subs.size());
      for (std::size_t i = 0; i < results.size(); ++i) {
        const SubtitleResult& r = results[i];
        EXPECT_EQ(r.index, subs[i].index);
        EXPECT_GE(r.confidence, 0.0);
        EXPECT_LE(r.confidence, 1.0);
        if (r.matched) {
          // A matched result never has confidence below 0.45.
          EXPECT_GE(r.confidence, 0.45);
        }
        if (r.source_text.empty()) {
          // With no source text located, the corrected text is the subtitle's own.
          EXPECT_EQ(r.corrected_text, subs[i].text);
        }
        // The located text must be a substring of the source; an empty one is always found.
        EXPECT_NE(source.find(r.source_text), std::string::npos);
        for (const DiffItem& d : r.diffs) {
          EXPECT_LE(d.pos_sub, subs[i].text.size());
          // (a delete after the run's last character points past the white space that follows it)
          EXPECT_LE(d.pos_src, source.size());
          if (!flag) {
            // With the flag off, any non-replace item must not be punctuation. One of sub_char and
            // src_char is empty for an insert or delete, so the joined string starts with the
            // character that differs.
            EXPECT_TRUE(d.diff_type == "replace" || !is_robust_punct(decode_utf8_at(d.sub_char + d.src_char, 0).code));
          }
        }
      }
    }
  }
}

TEST(RobustAlign, ModeOption) {
  CommandTable table = build_command_table();
  // Drops every emitted event; only the returned value is checked.
  struct NullContext : AppContext {
    void emit(const std::string&, const Json&) override {}
  } ctx;
  const Json subs = to_json(subtitles_of({"今天天气很好"}));
  struct Case {
    const char* name;
    Json opts;
    double confidence;  // of 今天天气很好 against 今天天气很好。
    const char* error;
  };
  // Absent or null mode means exact. Exact counts the script's 。 as one difference in six
  // characters, giving 1 - 1/6, about 0.833. An unknown mode string is refused with "invalid
  // value".
  const Case cases[] = {
      {"robust", Json{{"mode", "robust"}}, 1.0, nullptr},
      {"exact", Json{{"mode", "exact"}}, 1.0 - 1.0 / 6, nullptr},
      {"absent", Json::object(), 1.0 - 1.0 / 6, nullptr},
      {"null", Json{{"mode", nullptr}}, 1.0 - 1.0 / 6, nullptr},
      {"other text", Json{{"mode", "fast"}}, 0, "invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json args{{"subtitles", subs}, {"source", "今天天气很好。"}, {"opts", c.opts}};
    auto r = table.call("kv_run_align", args, ctx);
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NEAR((*r)[0]["confidence"].get<double>(), c.confidence, 1e-12);
  }
}

}  // namespace
}  // namespace lintora
