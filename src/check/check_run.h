// One subtitle file through the command table: parse, align, the review rules (punctuation policy,
// word pass, applied set), export,
// reports and the review list. Orchestration only; every file operation is a command call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/check_review.h"
#include "review/passes.h"
#include "review/punct_policy.h"
#include "review/selection.h"
#include "check/table.h"

namespace lintora::inline check {

struct CheckOptions {
  std::string mode = "robust";  // kv_run_align locating mode
  ApplyMode apply = ApplyMode::kHigh;
  PunctPolicy punct = PunctPolicy::kKeep;  // as the window's default
  std::string preset = "通用";
  std::vector<WordPair> dict;
  std::set<std::string> reports;  // any of csv, html, docx, json
  std::string out_dir;            // used unless in_place
  bool in_place = false;
  std::string now;  // the HTML report's time text
  // Encoding of a GBK file whose corrections need four-byte characters: kept as GB18030 (with a
  // warning), or the whole file written as UTF-8.
  bool four_byte_as_utf8 = false;
  bool media_beside = false;  // look for the media with the subtitle's base name (ep01.srt + ep01.mp4)
};

struct FileJob {
  std::string subtitle_path;
  std::string script_path;
  std::optional<Json> source;  // kv_parse_source's answer when the script was read once for every file
  std::string setup_error;     // set when the job could not even be paired (then nothing runs)
  std::string media_path;      // the programme's media: its silence flags join the review (empty: none)
};

struct FileOutcome {
  std::string subtitle_path;
  std::string script_path;
  bool ok = false;
  std::string error;  // bilingual message naming the file and what to do
  uint64_t lines = 0, matched = 0, applied = 0, needs_review = 0, unmatched = 0, uncovered = 0;
  double seconds = 0;
  std::string output;                    // the corrected subtitle file
  std::string backup;                    // with --in-place: where the original now is
  std::vector<std::string> report_files;  // in the order csv, html, docx, json, review
  std::string format;
  Json review = Json::array();
  std::vector<std::string> warnings;  // bilingual lines ("中文\nEnglish") for the summary
};

// Called with the number of subtitle lines aligned so far for this file.
using LinesCallback = std::function<void(uint64_t lines)>;

// The file name without its last extension ("a.b.srt" -> "a.b").
std::string strip_ext(const std::string& name);
// The extension the writer uses for a format label: ass, ssa, vtt, else srt.
std::string export_ext(const std::string& format);
// The first name of "<file>.bak", "<file>.bak.1", "<file>.bak.2", … that is not taken: an earlier
// backup holds the true original and is never overwritten. `taken` answers whether a path exists.
std::string free_backup_path(const std::string& file, const std::function<bool(const std::string&)>& taken);

// The base name the outputs of a subtitle file share.
std::string output_base(const std::string& subtitle_path);

// Runs one file. Never throws; failures come back in the outcome.
FileOutcome check_file(const CommandTable& table, const FileJob& job, const CheckOptions& options,
                       const LinesCallback& on_lines);

// "原因 / reason" message helpers shared with the program's front.
std::string bilingual(const std::string& file, const std::string& zh, const std::string& en);

}  // namespace lintora::inline check
