// lintora-check as a user runs it: outputs, the review list, --in-place, --jobs, exit codes, --json,
// and the README's examples exactly as written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

const std::string kBin = LINTORA_CHECK_BIN;
const std::string kData = std::string(LINTORA_TEST_DATA) + "/check";

// Reads a file whole as raw bytes. A missing file reads as an empty string, so comparing it with
// expected text fails rather than throwing.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Quotes a string for the POSIX shell. Each single quote becomes '\'' (close, escaped quote,
// reopen), so "it's" becomes 'it'\''s'.
std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The program's exit code and captured output. The code is -1 when the program did not exit
// normally, for example when killed by a signal.
struct Outcome {
  int code;
  std::string out, err;
};

// Each test gets its own temporary folder, which is also the program's working directory unless
// run is given another one.
class CheckCli : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.emplace("lintora-check-test");
    dir_ = temp_->path();
  }
  void TearDown() override { temp_.reset(); }

  // Runs the program with a fixed report time, from the temporary folder.
  Outcome run(const std::string& args, const std::string& cwd = "") {
    // Output goes to two files in the temporary folder, overwritten by each run. The args string
    // is pasted into the shell as it stands, so callers quote paths with q.
    const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
    // SOURCE_DATE_EPOCH fixes the time written into generated reports, so report contents are
    // repeatable across runs and across the one- and two-job comparison.
    const std::string cmd = "cd " + q(cwd.empty() ? dir_.string() : cwd) + " && SOURCE_DATE_EPOCH=1786000000 " +
                            q(kBin) + " " + args + " >" + q(out) + " 2>" + q(err);
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code; WEXITSTATUS is only meaningful after
    // WIFEXITED.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
  }

  std::optional<lintora::testing::TempDir> temp_;
  fs::path dir_;
};

// Splits on CRLF only, so a bare newline inside a quoted cell stays within its row. A trailing
// CRLF adds no empty last line: "a\r\nb\r\n" gives {"a", "b"}, and "a\r\nb" gives the same.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST_F(CheckCli, OnePairWritesTheCorrectedFileEveryReportAndTheReviewList) {
  const std::string sub = kData + "/pair/ep01.srt";
  const std::string before = read_file(sub);
  Outcome r = run(q(sub) + " --script " + q(kData + "/pair/ep01.txt") + " --out out --report csv,html,docx,json");
  // Exit code 1 means the run succeeded but left items for a human.
  EXPECT_EQ(r.code, 1) << r.err;  // one ad-lib line and one skipped passage need a human
  const fs::path out = dir_ / "out";
  for (const char* name : {"ep01.srt", "ep01_校对报告.csv", "ep01_专业校对报告.html", "ep01_校对报告.docx",
                           "ep01_校对报告.json", "ep01.review.csv"})
    EXPECT_TRUE(fs::exists(out / name)) << name;
  // Without --in-place the input file must be byte-for-byte unchanged.
  EXPECT_EQ(read_file(sub), before) << "the input is never touched without --in-place";
  const std::string fixed = read_file(out / "ep01.srt");
  EXPECT_NE(fixed.find("科学家们就在思考机器能不能像人一样思考"), std::string::npos) << fixed;
  EXPECT_NE(fixed.find("嗯大家记得点赞关注一下哈"), std::string::npos) << "unmatched lines stay as they were";
  EXPECT_NE(fixed.find("00:00:07,000 --> 00:00:09,500"), std::string::npos) << "times never change";
  EXPECT_NE(read_file(out / "ep01_专业校对报告.html").find("生成于 2026/"), std::string::npos);
  // A DOCX is a ZIP archive, so its first two bytes are the ZIP signature "PK".
  EXPECT_EQ(read_file(out / "ep01_校对报告.docx").substr(0, 2), "PK");
  // The summary table names the file and its counts.
  EXPECT_NE(r.out.find("needs review"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ep01.srt"), std::string::npos) << r.out;
}

TEST_F(CheckCli, ReviewListHoldsUnmatchedLinesUnappliedDifferencesAndUncoveredScript) {
  Outcome r = run(q(kData + "/pair/ep01.srt") + " --script " + q(kData + "/pair/ep01.txt") + " --out out --report none");
  ASSERT_EQ(r.code, 1) << r.err;
  const std::string text = read_file(dir_ / "out/ep01.review.csv");
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  // Drops the three-byte UTF-8 byte-order mark before splitting, so the header compares as plain
  // text.
  const auto lines = csv_lines(text.substr(3));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "序号,开始时间,结束时间,字幕原文,对应原文,修正建议,置信度,原因");
  bool adlib = false, passage = false;
  for (const std::string& l : lines) {
    // rfind with position 0 is a starts-with test: the unmatched row carries index 8, its times
    // and subtitle text, with empty script and proposal cells.
    if (l.rfind("8,\"00:00:22,000\",\"00:00:24,500\",\"嗯大家记得点赞关注一下哈\",\"\",\"\",", 0) == 0 &&
        l.find("未在原文中找到") != std::string::npos)
      adlib = true;
    // An uncovered passage's row starts with an empty index, empty times and an empty subtitle
    // cell before the script text.
    if (l.rfind(",\"\",\"\",\"\",\"这一部分讲的是神经网络的基本结构，包括输入层、隐藏层和输出层的作用。\"", 0) == 0 &&
        l.find("没有字幕对应") != std::string::npos)
      passage = true;
    // Every applied line is settled: no row proposes the fix the program made itself.
    EXPECT_EQ(l.find("能不能像人一样思考"), std::string::npos) << l;
  }
  EXPECT_TRUE(adlib) << text;
  EXPECT_TRUE(passage) << text;

  // With nothing applied every line with differences is left to a human.
  Outcome none = run(q(kData + "/pair/ep01.srt") + " --script " + q(kData + "/pair/ep01.txt") +
                 " --out none --report none --apply none");
  ASSERT_EQ(none.code, 1);
  const std::string all_rows = read_file(dir_ / "none/ep01.review.csv");
  EXPECT_NE(all_rows.find("能不能像人一样思考"), std::string::npos);
  EXPECT_NE(all_rows.find("--apply none"), std::string::npos);
  EXPECT_EQ(read_file(dir_ / "none/ep01.srt").find("像人"), std::string::npos) << "nothing applied";
}

TEST_F(CheckCli, FolderOfPairsGoesOnPastABrokenFile) {
  // ep03 is added with a script that claims to be DOCX but is not a ZIP, so only that pair fails.
  fs::copy(kData + "/series", dir_ / "in");
  std::ofstream(dir_ / "in/ep03.srt") << "1\n00:00:01,000 --> 00:00:02,000\n这一集的原文坏了\n";
  std::ofstream(dir_ / "in/ep03.docx") << "this is not a zip archive\n";
  Outcome r = run("--pairs in --out out --json --jobs 2");
  // One failed pair makes the whole run exit 2, yet the other pairs are still written.
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(fs::exists(dir_ / "out/ep01.srt"));
  EXPECT_TRUE(fs::exists(dir_ / "out/ep02.srt"));
  EXPECT_FALSE(fs::exists(dir_ / "out/ep03.srt"));
  EXPECT_NE(r.err.find("ep03.srt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("不是有效的 DOCX 文件"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("check the script file"), std::string::npos) << r.err;
  // With --json, stdout holds only the JSON summary; messages go to stderr.
  Json j = Json::parse(r.out);
  ASSERT_EQ(j["files"].size(), 3u);
  EXPECT_EQ(j["totals"]["failed"], 1);
  EXPECT_EQ(j["exit_code"], 2);
  // Files are listed in name order, with paths as given relative to the working directory; ep02's
  // script is a Markdown file.
  EXPECT_EQ(j["files"][1]["subtitle"].get<std::string>(), "in/ep02.srt");
  EXPECT_EQ(j["files"][1]["script"].get<std::string>(), "in/ep02.md");
  EXPECT_TRUE(j["files"][1]["ok"].get<bool>());
  EXPECT_FALSE(j["files"][2]["ok"].get<bool>());
  // The GBK subtitle of ep02 is read, its homophone fixed, and it is written back in GBK.
  EXPECT_NE(read_file(dir_ / "out/ep02.srt").find("\xD0\xA1\xC4\xF1\xD4\xDA\xCA\xF7\xC9\xCF\xB3\xAA\xD7\xC5\xB8\xE8"),
            std::string::npos);
}

TEST_F(CheckCli, InPlaceKeepsABackupOfTheOriginal) {
  fs::copy(kData + "/pair", dir_ / "work");
  const std::string original = read_file(dir_ / "work/ep01.srt");
  Outcome r = run("work/ep01.srt --script work/ep01.txt --in-place --report csv");
  EXPECT_EQ(r.code, 1) << r.err;
  // The first backup holds the untouched original.
  EXPECT_EQ(read_file(dir_ / "work/ep01.srt.bak"), original);
  const std::string fixed = read_file(dir_ / "work/ep01.srt");
  EXPECT_NE(fixed, original);
  EXPECT_NE(fixed.find("像人一样思考"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "work/ep01_校对报告.csv"));
  EXPECT_TRUE(fs::exists(dir_ / "work/ep01.review.csv"));
  EXPECT_FALSE(fs::exists(dir_ / "lintora-out")) << "--in-place writes no output folder";
  EXPECT_NE(r.out.find("work/ep01.srt.bak"), std::string::npos) << "the run says where the original is: " << r.out;

  // A second run never copies the corrected file over the first backup: that one holds the original.
  Outcome again = run("work/ep01.srt --script work/ep01.txt --in-place --report none --quiet");
  EXPECT_EQ(read_file(dir_ / "work/ep01.srt.bak"), original);
  EXPECT_EQ(read_file(dir_ / "work/ep01.srt.bak.1"), fixed);
  EXPECT_NE(again.out.find("work/ep01.srt.bak.1"), std::string::npos) << again.out;
  // A third run moves on to .bak.2, and .bak is still the original.
  run("work/ep01.srt --script work/ep01.txt --in-place --report none --quiet");
  EXPECT_TRUE(fs::exists(dir_ / "work/ep01.srt.bak.2"));
  EXPECT_EQ(read_file(dir_ / "work/ep01.srt.bak"), original);
}

TEST_F(CheckCli, AScriptThatIsNotTheFilesIsSaidSo) {
  fs::create_directories(dir_ / "work");
  std::ofstream(dir_ / "work/other.txt") << "欢迎收看今天的美食节目。这道红烧肉要先焯水去掉血沫，再放冰糖小火炒出糖色。\n";
  Outcome wrong = run(q(kData + "/pair/ep01.srt") + " --script work/other.txt --out out --report none --quiet");
  // The pattern allows up to two lines to match by chance; the warning is given when almost
  // nothing is found.
  EXPECT_TRUE(std::regex_search(wrong.err, std::regex("ep01\\.srt：只有 [0-2]/\\d+ 行在原文中找到：原文可能不是这份字幕的稿子")))
      << wrong.err;
  // The right script says nothing of the kind.
  Outcome right = run(q(kData + "/pair/ep01.srt") + " --script " + q(kData + "/pair/ep01.txt") + " --out out2 --report none --quiet");
  EXPECT_EQ(right.err.find("原文可能不是"), std::string::npos) << right.err;
}

TEST_F(CheckCli, OutputOverTheInputIsRefused) {
  fs::copy(kData + "/pair", dir_ / "work");
  const std::string original = read_file(dir_ / "work/ep01.srt");
  // Writing into the input's own folder would overwrite the input. The run is refused with exit
  // code 2 and a hint to use --in-place, and the input is left untouched.
  Outcome r = run("work/ep01.srt --script work/ep01.txt --out work");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--in-place"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir_ / "work/ep01.srt"), original);
}

TEST_F(CheckCli, OneJobAndTwoJobsWriteTheSameFiles) {
  fs::copy(kData + "/series", dir_ / "in");
  // ep03 has no script and ep04 is a copy of the single pair, so the folder mixes success, review
  // and failure.
  std::ofstream(dir_ / "in/ep03.srt") << "1\n00:00:01,000 --> 00:00:02,000\n没有原文的一集\n";
  fs::copy(kData + "/pair/ep01.srt", dir_ / "in/ep04.srt");
  fs::copy(kData + "/pair/ep01.txt", dir_ / "in/ep04.txt");
  Outcome one = run("--pairs in --out one --jobs 1 --report csv,html,docx,json --quiet");
  Outcome two = run("--pairs in --out two --jobs 2 --report csv,html,docx,json --quiet");
  EXPECT_EQ(one.code, two.code);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "one")) names.push_back(e.path().filename().string());
  EXPECT_GE(names.size(), 15u);
  // Every file written with one job must be byte-identical to the same file written with two.
  for (const std::string& n : names) EXPECT_EQ(read_file(dir_ / "one" / n), read_file(dir_ / "two" / n)) << n;
  size_t count_two = 0;
  // Counts the second folder's files so that extra files there are caught as well.
  for (const auto& e : fs::directory_iterator(dir_ / "two")) count_two += e.is_regular_file();
  EXPECT_EQ(count_two, names.size());
  // stderr must match too, so messages come out in the same order however many jobs run.
  EXPECT_EQ(one.err, two.err);
}

TEST_F(CheckCli, ExitCodes) {
  const std::string pair = q(kData + "/pair/ep01.srt") + " --script " + q(kData + "/pair/ep01.txt");
  const std::string clean = q(kData + "/clean/ep.srt") + " --script " + q(kData + "/clean/ep.txt");
  struct Case {
    const char* name;
    std::string args;
    int code;
  } cases[] = {
      {"clean file: nothing for a human", clean + " --out o", 0},
      {"items need review", pair + " --out o", 1},
      {"--help", "--help", 0},
      {"--version", "--version", 0},
      // usage and input errors
      {"no arguments", "", 2},
      {"no script", q(kData + "/pair/ep01.srt"), 2},
      {"unknown option", clean + " --fast", 2},
      {"--out and --in-place together", clean + " --out o --in-place", 2},
      {"bad --mode", clean + " --mode fuzzy", 2},
      {"bad --apply", clean + " --apply some", 2},
      {"bad --report", clean + " --report pdf", 2},
      {"--jobs 0", clean + " --jobs 0", 2},
      {"missing script file", q(kData + "/clean/ep.srt") + " --script nowhere.txt", 2},
      {"missing subtitle file", "nowhere.srt " + clean + " --out o", 2},
      {"dictionary without its header", clean + " --dict " + q(kData + "/pair/ep01.txt"), 2},
      {"--pairs and files together", clean + " --pairs " + q(kData + "/series"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code == 2) {
      // Both languages, naming what to do.
      EXPECT_NE(r.err.find("lintora-check："), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("lintora-check: "), std::string::npos) << r.err;
    }
  }
  // --version prints exactly the name and the build's LINTORA_VERSION on one line.
  EXPECT_EQ(run("--version").out, std::string("lintora-check ") + LINTORA_VERSION + "\n");
  EXPECT_NE(run("--help").out.find("--pairs DIR"), std::string::npos);
}

TEST_F(CheckCli, JsonSummaryAndDictionary) {
  Outcome r = run(q(kData + "/pair/ep01.srt") + " --script " + q(kData + "/pair/ep01.txt") + " --dict " +
              q(kData + "/dict.csv") + " --out out --report json --json");
  ASSERT_EQ(r.code, 1) << r.err;
  // The malformed dictionary line is named in both languages.
  EXPECT_NE(r.err.find("已跳过 1 行：第 3 行（列数不是 2）"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 3 (not two columns)"), std::string::npos) << r.err;
  const Json j = Json::parse(r.out);  // stdout holds the JSON summary only
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_EQ(j["dict"]["pairs"], 2);
  EXPECT_EQ(j["dict"]["skipped"], 1);
  ASSERT_EQ(j["files"].size(), 1u);
  const Json& f = j["files"][0];
  EXPECT_TRUE(f["ok"].get<bool>());
  EXPECT_EQ(f["lines"], 11);
  EXPECT_EQ(f["unmatched"], 1);
  EXPECT_EQ(f["uncovered"], 1);
  EXPECT_GE(f["applied"].get<int>(), 1);
  // The review count in the summary equals the number of rows listed.
  EXPECT_EQ(f["needs_review"].get<size_t>(), f["review"].size());
  EXPECT_EQ(f["output"].get<std::string>(), "out/ep01.srt");
  std::set<std::string> kinds;
  for (const Json& row : f["review"]) kinds.insert(row["kind"].get<std::string>());
  EXPECT_TRUE(kinds.count("unmatched"));
  EXPECT_TRUE(kinds.count("uncovered"));
  for (const char* key : {"index", "start", "end", "subtitle", "script", "proposal", "confidence", "reason"})
    EXPECT_TRUE(f["review"][0].contains(key)) << key;
  // The dictionary pass left its mark on line 6 (大数剧 -> 大数据).
  const Json report = Json::parse(read_file(dir_ / "out/ep01_校对报告.json"));
  bool hint = false;
  for (const Json& d : report["results"][5]["diffs"]) hint = hint || d["hint"] == "自定义易错词";
  EXPECT_TRUE(hint) << report["results"][5].dump();
  EXPECT_NE(report["results"][5]["corrected_text"].get<std::string>().find("大数据"), std::string::npos);
}

// The README's "Command line" examples, run as written from a folder that looks like the repository.
TEST_F(CheckCli, ReadmeExamplesRunAsWritten) {
  const std::string readme = read_file(fs::path(LINTORA_SOURCE_DIR) / "README.md");
  // The examples are the first sh code block after the "Command line" heading.
  const size_t section = readme.find("\n## Command line\n");
  ASSERT_NE(section, std::string::npos);
  const size_t begin = readme.find("```sh\n", section);
  const size_t end = readme.find("```", begin + 6);
  ASSERT_NE(begin, std::string::npos);
  std::vector<std::string> commands;
  std::stringstream block(readme.substr(begin + 6, end - begin - 6));
  for (std::string line; std::getline(block, line);)
    if (!line.empty() && line[0] != '#') commands.push_back(line.substr(0, line.find("  #")));
  ASSERT_EQ(commands.size(), 3u);
  // Builds a folder shaped like the repository: the binary is linked where the README expects the
  // build output, and tests is linked so the examples' data paths resolve.
  fs::create_directories(dir_ / "repo/build/src/check");
  fs::create_symlink(kBin, dir_ / "repo/build/src/check/lintora-check");
  fs::create_symlink(fs::path(LINTORA_SOURCE_DIR) / "tests", dir_ / "repo/tests");
  for (const std::string& c : commands) {
    SCOPED_TRACE(c);
    const std::string cmd = "cd " + q((dir_ / "repo").string()) + " && " + c + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 1 only means items need review, so it counts as an example that runs.
    EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << WEXITSTATUS(status);
  }
  EXPECT_TRUE(fs::exists(dir_ / "repo/lintora-out/ep01.srt"));
}

}  // namespace

namespace {

// A GBK file whose correction needs a character GBK has no two-byte code for (𠮷): the file is
// written all the same, kept as GB18030 with a warning, or as UTF-8 on request.
TEST_F(CheckCli, FourByteCorrectionInAGbkFileKeepsTheFile) {
  const std::string sub = kData + "/four_byte/ep.srt", script = kData + "/four_byte/ep.txt";
  const std::string gb18030_ji = "\x95\x34\xB2\x35";  // 𠮷 as a four-byte GB18030 sequence
  const std::string gbk_tail = "\xD2\xB0\xBC\xD2";      // 野家 in GBK

  // --apply all ensures the four-byte correction is actually written into the file.
  Outcome kept = run(q(sub) + " --script " + q(script) + " --apply all --out gb --report csv --json");
  // Not 2: the file is written, whether or not items still need review.
  EXPECT_NE(kept.code, 2) << kept.err;
  const std::string gb = read_file(dir_ / "gb/ep.srt");
  EXPECT_NE(gb.find(gb18030_ji + gbk_tail), std::string::npos) << "written in the file's own encoding";
  EXPECT_NE(gb.find("\r\n"), std::string::npos) << "line ends kept";
  EXPECT_TRUE(fs::exists(dir_ / "gb/ep_校对报告.csv"));
  EXPECT_TRUE(fs::exists(dir_ / "gb/ep.review.csv"));
  EXPECT_NE(kept.err.find("已按 GB18030 四字节写出"), std::string::npos) << kept.err;
  // No message about a write failure may appear: the warning says only how the file was encoded.
  EXPECT_EQ(kept.err.find("可写"), std::string::npos) << "nothing failed to write: " << kept.err;
  Json j = Json::parse(kept.out);
  // Exactly one warning is recorded, and the file still counts as ok.
  ASSERT_EQ(j["files"][0]["warnings"].size(), 1u);
  EXPECT_TRUE(j["files"][0]["ok"].get<bool>());

  Outcome utf8 = run(q(sub) + " --script " + q(script) + " --apply all --out u8 --encoding utf-8 --quiet");
  EXPECT_NE(utf8.code, 2) << utf8.err;
  EXPECT_NE(read_file(dir_ / "u8/ep.srt").find("𠮷野家"), std::string::npos);
  EXPECT_NE(utf8.err.find("UTF-8"), std::string::npos) << utf8.err;

  // An encoding outside those supported is a usage error.
  EXPECT_EQ(run(q(sub) + " --script " + q(script) + " --encoding big5").code, 2);
}

// The review list beside the corrected file guards cells a spreadsheet would run as formulas.
TEST_F(CheckCli, ReviewListGuardsFormulaCells) {
  fs::create_directories(dir_ / "in");
  // The second cue reads as a spreadsheet formula and appears nowhere in the script, so it becomes
  // an unmatched review row.
  std::ofstream(dir_ / "in/f.srt") << "1\n00:00:01,000 --> 00:00:02,000\n今天天气很好\n\n"
                                      "2\n00:00:03,000 --> 00:00:04,000\n=HYPERLINK(\"http://x\",\"y\")\n";
  std::ofstream(dir_ / "in/f.txt") << "今天天气很好。我们出去走走吧，顺便买点东西回来。\n";
  Outcome r = run(q((dir_ / "in/f.srt").string()) + " --script " + q((dir_ / "in/f.txt").string()) +
                  " --out out --quiet");
  ASSERT_EQ(r.code, 1) << r.err;
  const std::string review = read_file(dir_ / "out/f.review.csv");
  // The guarded cell starts with an apostrophe inside the quotes, and its inner quotes are
  // doubled.
  EXPECT_NE(review.find("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""), std::string::npos) << review;
  EXPECT_EQ(review.find(",\"=HYPERLINK"), std::string::npos) << review;
}

// Two subtitles whose names differ only in case: neither is dropped without a word.
TEST_F(CheckCli, PairsNameClashIsReported) {
  fs::create_directories(dir_ / "in");
  std::ofstream(dir_ / "in/a.srt") << "1\n00:00:01,000 --> 00:00:02,000\n今天天气很好\n";
  // The two names differ only in letter case, with one script for both.
  std::ofstream(dir_ / "in/a.SRT") << "1\n00:00:01,000 --> 00:00:02,000\n今天天气很好啊\n";
  std::ofstream(dir_ / "in/a.txt") << "今天天气很好。\n";
  Outcome r = run("--pairs in --out out --json --quiet");
  // The clash makes the run exit 2, and both names appear in the message.
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("a.SRT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a.srt"), std::string::npos) << r.err;
  Json j = Json::parse(r.out);
  // Both subtitles still get an entry in the summary.
  EXPECT_EQ(j["files"].size(), 2u) << r.out;
}

}  // namespace
