// lintora-check: proofreads subtitle files against their scripts from the command line, through the
// program's command table, and leaves a "needs a human" list beside every corrected file.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "check/check_run.h"
#include "review/dict_csv.h"
#include "review/report_html.h"

namespace fs = std::filesystem;
using namespace lintora;
using namespace lintora::check;

namespace {

// main returns 2 when any file failed, otherwise 1 when any file has at least one item needing
// review, otherwise 0.
constexpr int kExitClean = 0, kExitReview = 1, kExitError = 2;

// Printed as is by --help. The defaults it names are the initial values in Cli and the jobs
// default in main.
const char* const kHelp =
    "用法 / usage:\n"
    "  lintora-check SUB... --script FILE [--out DIR | --in-place] [--mode robust|exact] [--apply high|all|none]\n"
    "                [--punct keep|source|space] [--dict FILE.csv] [--preset NAME] [--report csv,html,docx,json]\n"
    "                [--jobs N] [--quiet] [--json]\n"
    "  lintora-check --pairs DIR [--out DIR | --in-place] ...   (ep01.srt + ep01.docx: paired by base name)\n"
    "\n"
    "Proofreads speech-recognition subtitles against the script that was read aloud, as the window does:\n"
    "robust locating, the subtitle's own punctuation kept (--punct), punctuation differences flagged,\n"
    "confident corrections applied (matched, confidence at least 0.8, at least one difference), known\n"
    "wrong words from --dict corrected where the script has the right word. Every file gets its corrected\n"
    "copy, the chosen reports and <name>.review.csv: the lines and script passages that need a human.\n"
    "\n"
    "  --script FILE     the script (TXT, Markdown or DOCX) for every SUB\n"
    "  --pairs DIR       every subtitle in DIR with the script of the same base name (.docx, .md, .txt),\n"
    "                    and its media of that name when there is one (.mp4 .mkv .webm .mp3 .m4a .wav .flac .opus)\n"
    "  --media FILE      the programme's video or audio: lines over silence and sound without lines\n"
    "                    join <name>.review.csv\n"
    "  --out DIR         output folder (default ./lintora-out; created when missing)\n"
    "  --in-place        overwrite each subtitle file, after copying it to <file>.bak (an existing backup is kept:\n"
    "                    later ones are <file>.bak.1, .bak.2, …); reports beside it\n"
    "  --mode M          robust (default) or exact locating\n"
    "  --punct P         subtitle punctuation: keep (default, 保留字幕原样: only characters are corrected),\n"
    "                    source (按原文补全: punctuation copied from the script), space (标点转空格)\n"
    "  --apply A         high (default: the window's selection), all (every matched line with differences), none\n"
    "  --dict FILE.csv   word dictionary: UTF-8 CSV with the header 错误写法,正确写法 (at most 500 pairs)\n"
    "  --preset NAME     rule preset of the word pass: 通用 (default), 科技, 法律, 医疗\n"
    "  --report LIST     reports per file, comma-separated from csv, html, docx, json (default csv; none for none)\n"
    "  --encoding E      a GBK file whose corrections need four-byte characters: gb18030 (default: kept as\n"
    "                    GB18030, with a warning) or utf-8 (the whole file written as UTF-8)\n"
    "  --jobs N          files checked in parallel (default: the number of cores)\n"
    "  --quiet           no progress and no summary table\n"
    "  --json            one JSON summary on standard output\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 all done and nothing needs a human; 1 done, items need review; 2 usage or input error\n"
    "(one bad file does not stop the others; it is reported and counted).\n";

// Raw command-line values, not yet validated. out_given records that --out appeared at all, so
// --out with --in-place is refused even when the value equals the default folder.
struct Cli {
  std::vector<std::string> subs;
  std::string script, pairs, out_dir = "lintora-out", dict, media;
  bool out_given = false, in_place = false, quiet = false, json = false;
  std::string mode = "robust", apply = "high", punct = "keep", preset = "通用", reports = "csv", encoding = "gb18030";
  unsigned jobs = 0;
};

// Writes the Chinese line, then the English one, to standard error and returns kExitError, so main
// can end with return usage_error(...).
int usage_error(const std::string& zh, const std::string& en) {
  std::cerr << "lintora-check：" << zh << "（运行 lintora-check --help 查看用法）\n"
            << "lintora-check: " << en << " (run lintora-check --help for usage)\n";
  return kExitError;
}

// Display width of a text: wide East Asian characters take two columns.
size_t display_width(const std::string& s) {
  // Walks UTF-8 sequences by their lead byte: one or two bytes count one column, three or four
  // count two. For "ab中文", 1 + 1 + 2 + 2 = 6 columns. A sequence that claims more bytes than
  // remain ends the loop.
  size_t w = 0;
  for (size_t at = 0; at < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[at]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    w += len >= 3 ? 2 : 1;
    at += len;
  }
  return w;
}

// Pads to width display columns: on the right by default, on the left when right is true, which
// right-aligns. A text already as wide or wider comes back unchanged.
std::string pad(const std::string& s, size_t width, bool right = false) {
  const size_t w = display_width(s);
  const std::string fill(w < width ? width - w : 0, ' ');
  return right ? fill + s : s + fill;
}

std::string clock_text(double seconds) {
  // Rounds to the nearest whole second: 3725.4 gives 3725, shown as "1:02:05"; 65.6 gives 66,
  // shown as "01:06".
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s % 3600 / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", s / 60, s % 60);
  return buf;
}

std::string seconds_text(double seconds) {
  char buf[32];
  // One decimal place, as in the summary table and progress lines: 12.06 gives "12.1 s".
  std::snprintf(buf, sizeof buf, "%.1f s", seconds);
  return buf;
}

// Subtitle and script files of a folder paired by base name.
std::vector<FileJob> pair_folder(const std::string& dir, std::string& error) {
  static const std::vector<std::string> kSubExt = {"srt", "ass", "ssa", "vtt", "txt"};
  static const std::vector<std::string> kScriptExt = {"docx", "md", "markdown", "txt"};  // in order of preference
  // std::map, so bases are visited in byte order and the jobs come out in the same order on every
  // run.
  std::map<std::string, std::map<std::string, std::string>> by_base;  // base -> lower-case ext -> path
  std::vector<std::pair<std::string, std::string>> clashes;           // (left out, kept)
  std::error_code ec;
  // The error_code form reports an unreadable folder through error, Chinese and English split by a
  // newline that main later splits apart.
  fs::directory_iterator it(dir, ec);
  if (ec) {
    error = dir + "：无法读取文件夹（" + ec.message() + "），请检查 --pairs 路径\n" + dir +
            ": cannot read the folder (" + ec.message() + "); check the --pairs path";
    return {};
  }
  for (const auto& entry : it) {
    // Directories, links to non-files and entries whose status cannot be read are skipped.
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    const size_t dot = name.rfind('.');
    // A name with no dot, or only a leading one such as ".srt", has no base and is skipped.
    if (dot == std::string::npos || dot == 0) continue;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // a.srt and a.SRT are one pair by name: the first in byte order is checked, the other reported
    std::string& slot = by_base[name.substr(0, dot)][ext];
    std::string path = entry.path().string();
    if (!slot.empty()) {
      // After the swap slot holds the smaller path and path the larger: "a.SRT" sorts before
      // "a.srt" because 'S' is below 's', so "a.SRT" is kept and "a.srt" reported.
      if (path < slot) std::swap(path, slot);
      clashes.emplace_back(path, slot);
      continue;
    }
    slot = std::move(path);
  }
  // Case clashes become error jobs ahead of every paired job, sorted by the left-out path.
  std::sort(clashes.begin(), clashes.end());
  std::vector<FileJob> jobs;
  for (const auto& [dropped, kept] : clashes) {
    const std::string n = fs::path(dropped).filename().string(), k = fs::path(kept).filename().string();
    FileJob job;
    job.subtitle_path = dropped;
    job.setup_error = n + "：与 " + k + " 的名字只差大小写，无法分别配对，请改名后再运行\n" + n +
                      ": its name differs from " + k + " only in case, so the two cannot be paired apart; rename one";
    jobs.push_back(std::move(job));
  }
  // Per base, the first script extension present in preference order wins; that extension is then
  // excluded from the subtitles. With a.srt and a.txt, the .txt is the script; with a.docx and
  // a.txt, the .docx is the script and a.txt becomes a second subtitle.
  for (const auto& [base, files] : by_base) {
    std::string script_ext;
    for (const std::string& e : kScriptExt)
      if (files.count(e)) {
        script_ext = e;
        break;
      }
    std::vector<std::string> subs;
    for (const std::string& e : kSubExt)
      if (files.count(e) && e != script_ext) subs.push_back(files.at(e));
    if (subs.empty() && script_ext.empty()) continue;  // some other file
    if (subs.empty()) {
      // A base whose only file is .txt is skipped silently.
      if (script_ext == "txt") continue;  // a lone .txt: neither side can be told
      FileJob job;
      // The job's subtitle_path holds the script's path, so the failure is listed under the
      // script's own name.
      job.subtitle_path = files.at(script_ext);
      job.setup_error = fs::path(job.subtitle_path).filename().string() + "：找不到同名的字幕文件（" + base +
                        ".srt 等），请补上字幕或移走这个原文\n" + fs::path(job.subtitle_path).filename().string() +
                        ": no subtitle file of the same name (" + base +
                        ".srt or similar); add it or move the script away";
      jobs.push_back(std::move(job));
      continue;
    }
    // Each subtitle of a base gets its own job with the same script: a.srt and a.vtt beside a.docx
    // give two jobs. Without a script, each subtitle becomes an error job.
    for (const std::string& sub : subs) {
      FileJob job;
      job.subtitle_path = sub;
      if (script_ext.empty()) {
        const std::string n = fs::path(sub).filename().string();
        job.setup_error = n + "：找不到同名的原文（" + base + ".docx、.md 或 .txt），请把原文放在同一文件夹\n" + n +
                          ": no script of the same name (" + base + ".docx, .md or .txt); put it in the same folder";
      } else {
        job.script_path = files.at(script_ext);
      }
      jobs.push_back(std::move(job));
    }
  }
  return jobs;
}

// Progress on standard error: a redrawn bar on a terminal, one line per finished file otherwise.
class Progress {
 public:
  // t0_ is set before the drawer thread starts, so the first draw reads a set start time. The
  // thread exists only when progress is enabled and standard error is a terminal.
  Progress(bool enabled, size_t files) : enabled_(enabled), tty_(enabled && ::isatty(2)), files_(files) {
    t0_ = std::chrono::steady_clock::now();
    if (tty_) drawer_ = std::thread([this] { draw_loop(); });
  }
  ~Progress() { stop(); }

  // Called from worker threads; lines_ is atomic, so no lock is taken.
  void add_lines(uint64_t n) { lines_ += n; }

  // done_ counts every finished file, even when nothing is printed, since the redrawn bar reads
  // it. mu_ keeps the lines of workers finishing together from mixing.
  void file_done(const FileOutcome& o) {
    const size_t done = ++done_;
    if (!enabled_ || tty_) return;
    std::lock_guard<std::mutex> lock(mu_);
    const std::string name = fs::path(o.subtitle_path).filename().string();
    if (o.ok)
      std::cerr << "[" << done << "/" << files_ << "] " << name << ": " << o.lines << " lines, " << o.applied
                << " applied, " << o.needs_review << " need review (" << seconds_text(o.seconds) << ")\n";
    else
      std::cerr << "[" << done << "/" << files_ << "] " << name << ": failed / 失败\n";
  }

  // Runs once: the flag under mu_ makes later calls, such as the destructor's after main's, return
  // at once. The notify wakes the drawer from its 200 ms wait, the join waits for it, and one last
  // draw shows the final count before the newline.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopped_) return;
      stopped_ = true;
    }
    cv_.notify_all();
    if (drawer_.joinable()) drawer_.join();
    if (tty_) {
      draw();
      std::cerr << "\n";
    }
  }

 private:
  // The lock is released while drawing, so stop can take it and set stopped_; the wait sleeps at
  // most 200 ms and stopped_ is read again after each wake.
  void draw_loop() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stopped_) {
      lock.unlock();
      draw();
      lock.lock();
      cv_.wait_for(lock, std::chrono::milliseconds(200));
    }
  }

  // For 3 of 8 files the bar has 24 * 3 / 8 = 9 '#' and 15 '.'; with no files it is full. After 30
  // s the ETA is 30 / 3 * 5 = 50 s, "00:50". It shows "--:--" before the first file is done and
  // "00:00" once all are.
  void draw() {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    const size_t done = done_;
    const int width = 24;
    const int filled = files_ ? static_cast<int>(width * done / files_) : width;
    std::string bar = std::string(filled, '#') + std::string(width - filled, '.');
    std::string eta = done > 0 && done < files_ ? clock_text(elapsed / done * (files_ - done)) : "--:--";
    if (done == files_) eta = "00:00";
    // The trailing spaces cover any leftover characters from a longer previous draw, since \r
    // returns to the line start without clearing it.
    std::cerr << "\r[" << bar << "] " << done << "/" << files_ << " files · " << lines_.load() << " lines · "
              << clock_text(elapsed) << " elapsed · ETA " << eta << "   " << std::flush;
  }

  bool enabled_, tty_;
  size_t files_;
  std::atomic<size_t> done_{0};
  std::atomic<uint64_t> lines_{0};
  std::chrono::steady_clock::time_point t0_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  std::thread drawer_;
};

void print_table(std::ostream& os, const std::vector<FileOutcome>& outcomes) {
  // The header row takes part in column widths like any other row.
  std::vector<std::vector<std::string>> rows = {{"file", "lines", "applied", "needs review", "unmatched", "time"}};
  for (const FileOutcome& o : outcomes) {
    const std::string name = fs::path(o.subtitle_path).filename().string();
    if (o.ok)
      rows.push_back({name, std::to_string(o.lines), std::to_string(o.applied), std::to_string(o.needs_review),
                      std::to_string(o.unmatched), seconds_text(o.seconds)});
    else
      rows.push_back({name, "-", "-", "-", "-", "失败 / failed"});
  }
  std::vector<size_t> w(6, 0);
  for (const auto& r : rows)
    for (size_t c = 0; c < 6; ++c) w[c] = std::max(w[c], display_width(r[c]));
  for (const auto& r : rows) {
    std::string line;
    // Columns 1 to 4, the counts, are right-aligned; the name and the time are left-aligned.
    // Trailing spaces are then trimmed.
    for (size_t c = 0; c < 6; ++c) line += (c ? "  " : "") + pad(r[c], w[c], c > 0 && c < 5);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    os << line << "\n";
  }
}

Json outcome_json(const FileOutcome& o) {
  Json j = Json::object();
  j["subtitle"] = o.subtitle_path;
  j["script"] = o.script_path;
  j["ok"] = o.ok;
  // error is null for a file that succeeded; backup appears only when a backup was made.
  j["error"] = o.ok ? Json(nullptr) : Json(o.error);
  j["format"] = o.format;
  j["output"] = o.output;
  if (!o.backup.empty()) j["backup"] = o.backup;
  j["reports"] = o.report_files;
  j["lines"] = o.lines;
  j["matched"] = o.matched;
  j["applied"] = o.applied;
  j["needs_review"] = o.needs_review;
  j["unmatched"] = o.unmatched;
  j["uncovered"] = o.uncovered;
  j["seconds"] = o.seconds;
  j["review"] = o.review;
  j["warnings"] = o.warnings;
  return j;
}

// Takes a value either from the next argument or after "name=". It returns false when the option
// is last with nothing after it, so main then reaches its unknown-option or missing-value error.
// On success with the two-argument form, i is moved past the value.
bool take_value(int argc, char** argv, int& i, const std::string& name, std::string& value) {
  const std::string arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

// Options are read in a single pass; --help and --version end the program as soon as they are met,
// before anything else is checked.
int main(int argc, char** argv) {
  const CommandTable main_table = build_command_table();
  AppContext plain_ctx;
  Cli cli;
  std::string jobs_text;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return kExitClean;
    } else if (arg == "--version") {
      // The version comes from the command table; when that call fails, "?" is shown instead.
      auto version = main_table.call("kv_app_version", Json::object(), plain_ctx);
      std::cout << "lintora-check " << (version.ok() ? version->get<std::string>() : "?") << "\n";
      return kExitClean;
    } else if (arg == "--in-place") {
      cli.in_place = true;
    } else if (arg == "--quiet" || arg == "-q") {
      cli.quiet = true;
    } else if (arg == "--json") {
      cli.json = true;
    } else if (take_value(argc, argv, i, "--script", v)) {
      cli.script = v;
    } else if (take_value(argc, argv, i, "--pairs", v)) {
      cli.pairs = v;
    } else if (take_value(argc, argv, i, "--media", v)) {
      cli.media = v;
    } else if (take_value(argc, argv, i, "--out", v)) {
      cli.out_dir = v;
      cli.out_given = true;
    } else if (take_value(argc, argv, i, "--mode", v)) {
      cli.mode = v;
    } else if (take_value(argc, argv, i, "--punct", v)) {
      cli.punct = v;
    } else if (take_value(argc, argv, i, "--apply", v)) {
      cli.apply = v;
    } else if (take_value(argc, argv, i, "--dict", v)) {
      cli.dict = v;
    } else if (take_value(argc, argv, i, "--preset", v)) {
      cli.preset = v;
    } else if (take_value(argc, argv, i, "--encoding", v)) {
      cli.encoding = v;
    } else if (take_value(argc, argv, i, "--report", v)) {
      cli.reports = v;
    } else if (take_value(argc, argv, i, "--jobs", v) || take_value(argc, argv, i, "-j", v)) {
      jobs_text = v;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("不认识的选项或缺少取值：" + arg, "unknown option or missing value: " + arg);
    } else {
      cli.subs.push_back(arg);
    }
  }

  // Check the command line as a whole before touching any file.
  if (cli.pairs.empty() && cli.subs.empty())
    return usage_error("请给出字幕文件，或用 --pairs 指定文件夹", "give subtitle files, or a folder with --pairs");
  // The checks run in this order, and the first that fails is the only one reported.
  if (!cli.pairs.empty() && !cli.subs.empty())
    return usage_error("--pairs 不能与字幕文件同时使用", "--pairs cannot be combined with subtitle files");
  // --media needs exactly one subtitle file and no --pairs; with --pairs, media is looked up by
  // base name.
  if (!cli.media.empty() && (cli.subs.size() != 1 || !cli.pairs.empty()))
    return usage_error("--media 只能与一个字幕文件同时使用（--pairs 会按同名自动查找媒体）",
                       "--media goes with exactly one subtitle file (--pairs finds media by base name)");
  if (!cli.pairs.empty() && !cli.script.empty())
    return usage_error("--pairs 按同名配对原文，不能再给 --script",
                       "--pairs pairs each subtitle with its own script; drop --script");
  if (cli.pairs.empty() && cli.script.empty())
    return usage_error("缺少原文：请用 --script 指定原文文件", "no script: name the script file with --script");
  if (cli.in_place && cli.out_given)
    return usage_error("--in-place 与 --out 只能选一个", "choose either --in-place or --out, not both");
  if (cli.mode != "robust" && cli.mode != "exact")
    return usage_error("--mode 只能是 robust 或 exact", "--mode must be robust or exact");
  CheckOptions options;
  if (cli.apply == "high") {
    options.apply = ApplyMode::kHigh;
  } else if (cli.apply == "all") {
    options.apply = ApplyMode::kAll;
  } else if (cli.apply == "none") {
    options.apply = ApplyMode::kNone;
  } else {
    return usage_error("--apply 只能是 high、all 或 none", "--apply must be high, all or none");
  }
  if (auto policy = punct_policy_of(cli.punct))
    options.punct = *policy;
  else
    return usage_error("--punct 只能是 keep、source 或 space", "--punct must be keep, source or space");
  const auto names = preset_names();
  if (std::find(names.begin(), names.end(), cli.preset) == names.end())
    return usage_error("--preset 只能是 通用、科技、法律 或 医疗", "--preset must be 通用, 科技, 法律 or 医疗");
  // "none" or an empty value asks for no reports. In "csv,,html" the empty item is refused; a
  // trailing comma, as in "csv,", adds no item.
  if (cli.reports != "none" && !cli.reports.empty()) {
    std::stringstream ss(cli.reports);
    std::string item;
    while (std::getline(ss, item, ',')) {
      if (item != "csv" && item != "html" && item != "docx" && item != "json")
        return usage_error("--report 只接受 csv、html、docx、json：" + item,
                           "--report takes csv, html, docx, json: " + item);
      options.reports.insert(item);
    }
  }
  // hardware_concurrency may return 0, hence the floor of 1. --jobs must parse completely: "4x",
  // "0" and "300" are all refused.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (!jobs_text.empty()) {
    char* end = nullptr;
    const long n = std::strtol(jobs_text.c_str(), &end, 10);
    if (end == jobs_text.c_str() || *end != '\0' || n < 1 || n > 256)
      return usage_error("--jobs 应为 1 到 256 的整数", "--jobs must be a whole number from 1 to 256");
    jobs = static_cast<unsigned>(n);
  }
  if (cli.encoding != "gb18030" && cli.encoding != "utf-8")
    return usage_error("--encoding 只能是 gb18030 或 utf-8", "--encoding must be gb18030 or utf-8");
  options.four_byte_as_utf8 = cli.encoding == "utf-8";
  options.mode = cli.mode;
  options.preset = cli.preset;
  options.in_place = cli.in_place;
  options.out_dir = cli.out_dir;
  options.media_beside = !cli.pairs.empty();
  // SOURCE_DATE_EPOCH fixes the report's time stamp for reproducible outputs.
  std::time_t now = std::time(nullptr);
  // An empty SOURCE_DATE_EPOCH is ignored; a value with no leading digits makes strtoll return 0.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  options.now = report_now(now);

  // summary is printed only with --json; the dictionary part is filled first, the files and totals
  // at the end.
  Json summary = Json::object();
  // The dictionary, read through the same command as the window's restore.
  if (!cli.dict.empty()) {
    const std::string name = fs::path(cli.dict).filename().string();
    // The Chinese line carries the command's own error text; the English line gives a fixed hint
    // instead.
    auto text = main_table.call("kv_dict_import", Json{{"path", cli.dict}}, plain_ctx);
    if (!text.ok())
      return usage_error(name + "：" + text.error() + "，请检查 --dict 路径且文件为 UTF-8",
                         name + ": cannot read the dictionary; check the --dict path and that it is UTF-8");
    auto dict = parse_dict_csv(text->get<std::string>());
    if (!dict.ok())
      return usage_error(name + "：" + dict.error(),
                         name + ": the first line must be the header 错误写法,正确写法");
    options.dict = dict->pairs;
    summary["dict"] = {{"path", cli.dict}, {"pairs", dict->pairs.size()}, {"skipped", dict->skipped.size()}};
    // Skipped rows are reported but do not stop the run; the remaining pairs are used.
    if (!dict->skipped.empty())
      std::cerr << "lintora-check：" << name << "：" << skipped_message(dict->skipped, false) << "\n"
                << "lintora-check: " << name << ": " << skipped_message(dict->skipped, true) << "\n";
  }

  // The files to check.
  std::vector<FileJob> file_jobs;
  if (!cli.pairs.empty()) {
    std::string error;
    file_jobs = pair_folder(cli.pairs, error);
    // pair_folder returns its error as "Chinese\nEnglish", split here into usage_error's two
    // lines.
    if (!error.empty()) {
      const size_t nl = error.find('\n');
      return usage_error(error.substr(0, nl), error.substr(nl + 1));
    }
    // Error jobs from clashes or unpaired files count as jobs, so a folder holding only those
    // still runs and reports them.
    if (file_jobs.empty())
      return usage_error(cli.pairs + " 里没有成对的字幕与原文", "no subtitle and script pairs in " + cli.pairs);
  } else {
    // The shared script is read once, and the result is set on every job, so a bad script stops
    // the run before any subtitle is touched.
    auto source = main_table.call("kv_parse_source", Json{{"path", cli.script}}, plain_ctx);
    const std::string name = fs::path(cli.script).filename().string();
    if (!source.ok())
      return usage_error(name + "：" + source.error() + "，请检查 --script 路径",
                         name + ": cannot read the script; check the --script path");
    for (const std::string& sub : cli.subs) {
      FileJob job;
      job.subtitle_path = sub;
      job.script_path = cli.script;
      job.source = *source;
      job.media_path = cli.media;
      file_jobs.push_back(std::move(job));
    }
  }
  // Two files whose outputs would share names: the later one is refused.
  std::map<std::string, std::string> taken;
  for (FileJob& job : file_jobs) {
    // Jobs that already failed reserve no name.
    if (!job.setup_error.empty()) continue;
    // In place, outputs go beside each subtitle, so the key includes its folder; otherwise every
    // output lands in out_dir and output_base alone must differ. The first job in order keeps the
    // name, and later ones become error jobs.
    const std::string key = cli.in_place ? fs::path(job.subtitle_path).parent_path().string() + "/" +
                                               output_base(job.subtitle_path)
                                         : output_base(job.subtitle_path);
    auto [it, fresh] = taken.emplace(key, job.subtitle_path);
    if (!fresh) {
      const std::string n = fs::path(job.subtitle_path).filename().string();
      job.setup_error = n + "：输出文件名与 " + it->second + " 相同，请改名或分开运行\n" + n +
                        ": its outputs would have the same names as those of " + it->second +
                        "; rename one or run them separately";
    }
  }
  if (!cli.in_place) {
    std::error_code ec;
    // Parents are created too, and an existing folder is fine; a path that exists but is not a
    // folder fails the is_directory test.
    fs::create_directories(cli.out_dir, ec);
    if (ec || !fs::is_directory(cli.out_dir, ec))
      return usage_error(cli.out_dir + "：无法创建输出文件夹，请换一个 --out",
                         cli.out_dir + ": cannot create the output folder; choose another --out");
  }

  // Run the files; each worker has its own table, results land by position.
  std::vector<FileOutcome> outcomes(file_jobs.size());
  Progress progress(!cli.quiet, file_jobs.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    const CommandTable table = build_command_table();
    // next++ hands each index to exactly one worker; a worker stops at the first index past the
    // end.
    for (size_t k = next++; k < file_jobs.size(); k = next++) {
      uint64_t seen = 0;
      // The callback gets a running line count for the current file, and only increases are passed
      // on: counts 10, 25, 25 add 10, then 15, then nothing. seen starts again at 0 for each file.
      LinesCallback on_lines = [&](uint64_t done) {
        if (done > seen) progress.add_lines(done - seen);
        seen = std::max(seen, done);
      };
      outcomes[k] = check_file(table, file_jobs[k], options, on_lines);
      // Keeps a script path for the table and the JSON when check_file returned none, as with an
      // error job.
      if (outcomes[k].script_path.empty()) outcomes[k].script_path = file_jobs[k].script_path;
      progress.file_done(outcomes[k]);
    }
  };
  // For example, --jobs 8 with 3 files gives 3 workers: main itself plus two threads, which is why
  // t starts at 1.
  const unsigned workers = std::min<size_t>(jobs, std::max<size_t>(1, file_jobs.size()));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(worker);
  worker();
  for (auto& t : threads) t.join();
  // Called only after every worker has joined, so the last bar shows all files done.
  progress.stop();

  // Errors, the table, the exit status.
  size_t failed = 0, review = 0;
  uint64_t lines = 0, applied = 0;
  for (const FileOutcome& o : outcomes) {
    if (!o.ok) {
      ++failed;
      // The Chinese line, then the English one, each under the program's name.
      const size_t nl = o.error.find('\n');
      // The error holds the Chinese text, then a newline, then the English; without a newline only
      // the first line is printed.
      std::cerr << "lintora-check：" << o.error.substr(0, nl) << "\n";
      if (nl != std::string::npos) std::cerr << "lintora-check: " << o.error.substr(nl + 1) << "\n";
    } else {
      // What was written differently from what was asked: a line each, like the errors.
      for (const std::string& w : o.warnings) {
        const size_t nl = w.find('\n');
        std::cerr << "lintora-check：" << w.substr(0, nl) << "\n";
        if (nl != std::string::npos) std::cerr << "lintora-check: " << w.substr(nl + 1) << "\n";
      }
      // Counts files with at least one review item, not the items.
      review += o.needs_review > 0;
      lines += o.lines;
      applied += o.applied;
    }
  }
  const int exit_code = failed > 0 ? kExitError : review > 0 ? kExitReview : kExitClean;
  // With --json the table goes to standard error, so standard output carries only the JSON
  // summary.
  if (!cli.quiet) print_table(cli.json ? std::cerr : std::cout, outcomes);
  // A pair whose script locates under a third of the lines is most likely the wrong script: said
  // even with --quiet, since every line of such a file would otherwise need a human for nothing.
  for (const FileOutcome& o : outcomes)
    if (o.ok && o.lines > 0 && o.matched * 3 < o.lines)
      std::cerr << fs::path(o.subtitle_path).filename().string() << "：只有 " << o.matched << "/" << o.lines
                << " 行在原文中找到：原文可能不是这份字幕的稿子 / only " << o.matched << " of " << o.lines
                << " lines were found in the script: it may not be this file's script\n";
  // Said even with --quiet: the one place that tells where the original went.
  for (const FileOutcome& o : outcomes)
    if (!o.backup.empty())
      (cli.json ? std::cerr : std::cout) << "原文件已备份为 " << o.backup << " / original kept as " << o.backup << "\n";
  // Printed last, after the table and the notices, as one line on standard output.
  if (cli.json) {
    summary["exit_code"] = exit_code;
    summary["files"] = Json::array();
    for (const FileOutcome& o : outcomes) summary["files"].push_back(outcome_json(o));
    summary["totals"] = {{"files", outcomes.size()}, {"failed", failed}, {"needs_review_files", review},
                         {"lines", lines}, {"applied", applied}};
    std::cout << dump_json(summary) << "\n";
  }
  return exit_code;
}
