// Orchestration of one file: each step is a command of the table, called by name with JSON arguments.
#include "check/check_run.h"

#include <map>

#include <chrono>
#include <filesystem>

#include "review/prepare.h"
#include "review/report_html.h"
#include "srt/subtitle_splice.h"

namespace lintora::inline check {

namespace fs = std::filesystem;

namespace {

// Collects the align-progress events of one call.
class CheckContext : public AppContext {
 public:
  // Keeps a reference to the callback, so the callback must outlive the context. In check_file
  // both live for the whole call.
  explicit CheckContext(const LinesCallback& on_lines) : on_lines_(on_lines) {}
  // Every other event is dropped. The "done" count is forwarded only when it is an unsigned
  // integer.
  void emit(const std::string& event, const Json& payload) override {
    if (event != "align-progress" || !on_lines_) return;
    auto done = payload.find("done");
    if (done != payload.end() && done->is_number_unsigned()) on_lines_(done->get<uint64_t>());
  }

 private:
  const LinesCallback& on_lines_;
};

Json applied_json(const std::vector<uint32_t>& applied) {
  Json out = Json::array();
  for (uint32_t i : applied) out.push_back(i);
  return out;
}

// The numbers of the results at the applied positions, for the commands' older argument.
Json applied_numbers(const Json& results, const std::vector<uint32_t>& positions) {
  Json out = Json::array();
  for (uint32_t k : positions) {
    auto idx = results[k].find("index");
    if (idx != results[k].end() && idx->is_number_unsigned()) out.push_back(idx->get<uint32_t>());
  }
  return out;
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Makes two lines: Chinese with a full-width colon, then English with an ASCII colon.
// bilingual("a.srt", "x", "y") gives "a.srt：x\na.srt: y".
std::string bilingual(const std::string& file, const std::string& zh, const std::string& en) {
  return file + "：" + zh + "\n" + file + ": " + en;
}

// Tries file.bak, then file.bak.1, file.bak.2 and so on, and returns the first path for which
// taken is false.
std::string free_backup_path(const std::string& file, const std::function<bool(const std::string&)>& taken) {
  std::string path = file + ".bak";
  for (unsigned n = 1; taken(path); ++n) path = file + ".bak." + std::to_string(n);
  return path;
}

// "movie.en.srt" becomes "movie.en". A name without a dot is returned whole. A name whose only dot
// is its first character, such as ".srt", gives an empty string. ".x.srt" becomes ".x".
std::string strip_ext(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? (dot == 0 ? std::string() : name) : name.substr(0, dot);
}

// Any other format string, "SRT" among them, gives the "srt" extension.
std::string export_ext(const std::string& format) {
  if (format == "ASS") return "ass";
  if (format == "SSA") return "ssa";
  if (format == "VTT") return "vtt";
  return "srt";
}

// When stripping leaves nothing, as for ".srt", the fallback name "字幕" is used.
std::string output_base(const std::string& subtitle_path) {
  std::string base = strip_ext(file_name(subtitle_path));
  return base.empty() ? "字幕" : base;
}

// The steps run in a fixed order: read, align, prepare, pick the target, apply corrections, back
// up, export, build the review, check media, write reports, then the review CSV. Each failure
// returns at once with a bilingual error. Files already written by earlier steps are left in
// place. out.ok is set true only at the very end.
FileOutcome check_file(const CommandTable& table, const FileJob& job, const CheckOptions& options,
                       const LinesCallback& on_lines) {
  const auto t0 = std::chrono::steady_clock::now();
  FileOutcome out;
  out.subtitle_path = job.subtitle_path;
  out.script_path = job.script_path;
  CheckContext ctx(on_lines);
  const std::string name = file_name(job.subtitle_path);
  // Every return passes through finish. It stamps the elapsed seconds and moves the outcome out.
  auto finish = [&](FileOutcome& o) -> FileOutcome {
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return std::move(o);
  };
  // Errors name the file by its base name, or by the full path when the base name is empty.
  auto failed = [&](const std::string& zh, const std::string& en) {
    out.ok = false;
    out.error = bilingual(name.empty() ? job.subtitle_path : name, zh, en);
    return finish(out);
  };
  auto call = [&](const char* command, Json args) { return table.call(command, std::move(args), ctx); };

  // A setup error is passed on verbatim, without the bilingual wrapping, before any command runs.
  if (!job.setup_error.empty()) {
    out.error = job.setup_error;
    return finish(out);
  }

  // Read the subtitles and the script.
  auto parsed = call("kv_parse_subtitle", Json{{"path", job.subtitle_path}});
  if (!parsed.ok())
    return failed(parsed.error() + "，请检查文件是否存在、可读且是字幕文件",
                  "cannot read the subtitle file; check that it exists, is readable and is a subtitle file");
  // The subtitles are moved out of parsed. parsed is still read later for "encoding" in the JSON
  // report.
  Json subtitles = std::move((*parsed)["subtitles"]);
  out.format = (*parsed)["format"].get<std::string>();
  if (subtitles.empty())
    return failed("文件里没有读到任何字幕，请检查文件内容与格式",
                  "no subtitle could be read from the file; check its content and format");
  out.lines = subtitles.size();

  Json source;
  // A script already carried by the job is used as it is, and kv_parse_source is not called.
  if (job.source) {
    source = *job.source;
  } else {
    auto src = call("kv_parse_source", Json{{"path", job.script_path}});
    if (!src.ok())
      return failed("原文 " + file_name(job.script_path) + "：" + src.error() + "，请检查原文文件",
                    "cannot read the script " + file_name(job.script_path) + "; check the script file");
    source = std::move(src).value();
  }
  const std::string script = source["text"].get<std::string>();
  // The emptiness test uses the command's "chars" count, not the length of the text.
  if (source["chars"].get<uint64_t>() == 0)
    return failed("原文 " + file_name(job.script_path) + " 是空的，请换一个原文文件",
                  "the script " + file_name(job.script_path) + " is empty; use another script file");

  // Align, then the page's own passes and the default selection.
  Json align_args = Json::object();
  align_args["subtitles"] = subtitles;
  align_args["source"] = script;
  align_args["opts"] = Json{{"flag_punct", true}, {"mode", options.mode}};
  auto aligned = call("kv_run_align", std::move(align_args));
  if (!aligned.ok()) return failed("校对失败：" + aligned.error(), "alignment failed: " + aligned.error());
  // The same JSON is also decoded into typed records for prepare_review and the HTML report. If
  // either decode fails, the file fails.
  auto subtitle_records = Decode<std::vector<Subtitle>>::from(subtitles);
  auto result_records = Decode<std::vector<SubtitleResult>>::from(*aligned);
  if (!subtitle_records.ok() || !result_records.ok())
    return failed("校对失败：结果无法读取", "alignment failed: the results cannot be read");
  PrepareOptions prepare;
  prepare.policy = options.punct;
  prepare.preset = options.preset;
  prepare.dict = options.dict;
  prepare.apply = options.apply;
  // prepare_review gives the final results and the applied positions. The results are turned back
  // into JSON so that later commands see the prepared results, not the raw aligner output.
  const Prepared prepared = prepare_review(std::move(result_records).value(), *subtitle_records, script, prepare);
  Json results = Json::array();
  for (const SubtitleResult& r : prepared.results) results.push_back(to_json(r));
  const std::vector<uint32_t>& applied = prepared.applied;

  // Where the outputs go.
  const std::string base = output_base(job.subtitle_path);
  // In place, the output replaces the input and the reports go to its folder. Otherwise everything
  // goes into out_dir, with the format's extension.
  const fs::path dir = options.in_place ? fs::path(job.subtitle_path).parent_path() : fs::path(options.out_dir);
  const std::string target =
      options.in_place ? job.subtitle_path : (dir / (base + "." + export_ext(out.format))).string();
  std::error_code ec;
  // With --out set to the input's own folder, "a.srt" would target itself, so this check stops it.
  // The error_code forms keep both filesystem calls from throwing.
  if (!options.in_place && fs::exists(target, ec) && fs::equivalent(target, job.subtitle_path, ec))
    return failed("输出会覆盖输入文件，请换一个 --out 文件夹或使用 --in-place",
                  "the output would overwrite the input; choose another --out folder or use --in-place");

  Json report_args = Json::object();
  report_args["subtitles"] = subtitles;
  report_args["results"] = results;
  // by position: numbers repeat in joined files, and a number would apply to every cue holding it
  report_args["appliedIndices"] = applied_numbers(results, applied);
  report_args["appliedPositions"] = applied_json(applied);
  // The extra rows are used only by the CSV report.
  const auto extra = csv_extra_rows(prepared.unplaced, prepared.unread);
  auto final_subs = call("kv_apply_corrections", report_args);
  if (!final_subs.ok()) return failed("导出失败：" + final_subs.error(), "export failed: " + final_subs.error());

  std::string original = job.subtitle_path;
  if (options.in_place) {
    // symlink_status makes a dangling link count as taken, so the backup name never resolves
    // through a link.
    const std::string backup = free_backup_path(job.subtitle_path, [](const std::string& p) {
      std::error_code e;
      return fs::exists(fs::symlink_status(p, e));
    });
    // No overwrite: a backup that appeared meanwhile is an error, never replaced.
    fs::copy_file(job.subtitle_path, backup, fs::copy_options::none, ec);
    if (ec)
      return failed("无法写备份 " + file_name(backup) + "：" + ec.message() + "，原文件未改动，请检查文件夹权限",
                    "cannot write the backup " + file_name(backup) + " (" + ec.message() +
                        "); the file was left unchanged; check the folder's permissions");
    // When writing in place, the target is the input path itself. The export's "original" is
    // therefore the backup copy made just before.
    original = backup;
    out.backup = backup;
  }
  Json export_args = Json::object();
  export_args["subtitles"] = std::move(final_subs).value();
  export_args["path"] = target;
  export_args["format"] = out.format;
  // Lossless export keeps the file's own bytes where it can, as the window's export does: never
  // over a file edited since it was read, four-byte characters of a GBK file kept as GB18030 (or
  // the file as UTF-8 on request), and a layout that cannot carry a correction written whole by
  // the standard writer. None of these fails the file.
  export_args["original_path"] = original;
  // The texts exactly as parsed travel with original_path for the lossless export.
  Json imported_texts = Json::array();
  for (const Json& s : subtitles) imported_texts.push_back(s.value("text", std::string()));
  export_args["imported_texts"] = std::move(imported_texts);
  auto exported = call("kv_export_subtitle", export_args);
  // First fallback: an error that begins with kConfirmEncoding is retried with an explicit target
  // encoding. The characters named in the error are taken from after the prefix, up to "在 GBK 中".
  // If that marker is missing, find gives npos and the whole rest is used.
  if (!exported.ok() && exported.error().rfind(kConfirmEncoding, 0) == 0) {
    export_args["target_encoding"] = options.four_byte_as_utf8 ? "UTF-8" : "GB18030";
    const std::string what = exported.error().substr(kConfirmEncoding.size());
    const std::string chars = what.substr(0, what.find("在 GBK 中"));
    exported = call("kv_export_subtitle", export_args);
    if (exported.ok())
      out.warnings.push_back(
          options.four_byte_as_utf8
              ? name + "：" + chars + "在 GBK 中没有双字节编码，整个文件已按 UTF-8 写出\n" + name +
                    ": characters without a two-byte GBK code; the whole file was written as UTF-8"
              : name + "：" + chars + "在 GBK 中没有双字节编码，已按 GB18030 四字节写出（只认 GBK 的老播放器会显示错误；" +
                    "可用 --encoding utf-8 改存为 UTF-8）\n" + name +
                    ": characters without a two-byte GBK code were written as four-byte GB18030 (players that "
                    "only know GBK show them wrongly; --encoding utf-8 writes the file as UTF-8)");
  }
  // Second fallback: this also catches a retry from the step above that failed in one of these
  // ways. All three lossless arguments are erased, so the standard writer is used.
  if (!exported.ok() && (exported.error().rfind(kOriginalChanged, 0) == 0 ||
                         exported.error().rfind(kCannotKeepLayout, 0) == 0)) {
    const std::string why = exported.error();
    export_args.erase("original_path");
    export_args.erase("imported_texts");
    export_args.erase("target_encoding");
    exported = call("kv_export_subtitle", export_args);
    if (exported.ok())
      out.warnings.push_back(name + "：" + why + "，已改用标准格式（UTF-8）写出\n" + name +
                             ": the file's own layout could not be kept; written by the standard writer (UTF-8)");
  }
  // rfind(prefix, 0) == 0 is used here as a prefix test, as in the fallbacks above.
  if (!exported.ok()) {
    // Only a failed write is about the output folder; anything else says what it was.
    if (exported.error().rfind("写入失败：", 0) == 0)
      return failed("导出失败：" + exported.error() + "，请检查输出文件夹是否可写",
                    "cannot write " + target + "; check that the output folder is writable");
    return failed("导出失败：" + exported.error(), "export failed: " + exported.error());
  }
  out.output = target;

  std::vector<std::string> uncovered;
  for (const UnreadPassage& p : prepared.unread) uncovered.push_back(p.text);
  // The review rows are built from the same results and positions that were exported, so they
  // match the written file.
  std::vector<ReviewRow> review = build_review(subtitles, results, applied, uncovered, options.apply);
  // The programme's media: lines over silence and sound without lines join the review.
  std::string media = job.media_path;
  // A media file is searched for only when none was given and media_beside is set. A failed search
  // is ignored.
  if (media.empty() && options.media_beside) {
    auto found = call("kv_media_find", Json{{"path", job.subtitle_path}});
    if (found.ok() && found->is_string()) media = found->get<std::string>();
  }
  // A subtitle without "index" gets i+1, its 1-based position. Missing times default to 0.
  if (!media.empty()) {
    Json lines = Json::array();
    for (size_t i = 0; i < subtitles.size(); ++i) {
      const Json& sub = subtitles[i];
      lines.push_back({{"index", sub.value("index", static_cast<uint32_t>(i + 1))},
                       {"start_ms", sub.value("start_ms", uint64_t{0})}, {"end_ms", sub.value("end_ms", uint64_t{0})}});
    }
    auto silence = call("kv_media_silence", Json{{"path", media}, {"lines", std::move(lines)}});
    // A media failure fails the file, even though the corrected subtitle has already been written.
    if (!silence.ok())
      return failed("媒体检查失败：" + silence.error() + "，请检查 --media 文件", "cannot read the media " + media);
    std::map<uint64_t, const Json*> by_index;
    // The map is keyed on index, so in joined files with repeated numbers the last subtitle wins.
    // Subtitles without an index share key 0.
    for (const Json& sub : subtitles) by_index[sub.value("index", uint64_t{0})] = &sub;
    for (const Json& line : (*silence)["silent_lines"]) {
      ReviewRow row;
      row.kind = ReviewKind::kSilent;
      // The silent line's own index is used. Times and text are filled in only when a subtitle
      // with that index exists.
      row.index = line.value("index", 0u);
      if (auto it = by_index.find(*row.index); it != by_index.end()) {
        row.start_ms = it->second->value("start_ms", uint64_t{0});
        row.end_ms = it->second->value("end_ms", uint64_t{0});
        row.subtitle_text = it->second->value("text", std::string());
      }
      row.reason = (*silence)["silent_text"].get<std::string>() + " / almost silent here (invented by the recogniser?)";
      review.push_back(std::move(row));
    }
    for (const Json& span : (*silence)["uncovered"]) {
      ReviewRow row;
      row.kind = ReviewKind::kSoundWithoutLine;
      row.start_ms = span.value("start_ms", uint64_t{0});
      row.end_ms = span.value("end_ms", uint64_t{0});
      row.reason = (*silence)["uncovered_text"].get<std::string>() + " / sound but no subtitle";
      review.push_back(std::move(row));
    }
  }
  // The command's message when the write failed, else empty.
  auto write_text = [&](const std::string& path, const std::string& content) -> std::string {
    auto w = call("kv_write_text_file", Json{{"path", path}, {"content", content}});
    if (!w.ok()) return w.error();
    out.report_files.push_back(path);
    return "";
  };
  auto report_failed = [&](const std::string& path, const std::string& error) {
    return failed("导出失败：" + error + "，请检查输出文件夹是否可写",
                  "cannot write " + path + "; check that the output folder is writable");
  };
  // Reports are written in the order CSV, HTML, DOCX, JSON. The first failure stops the rest,
  // including the review CSV.
  if (options.reports.count("csv")) {
    const std::string path = (dir / (base + "_校对报告.csv")).string();
    // Each report works on a copy of report_args, so its path and extra rows do not reach other
    // calls.
    Json args = report_args;
    args["path"] = path;
    if (!extra.empty()) args["extraRows"] = extra;
    auto r = call("kv_export_report", std::move(args));
    if (!r.ok()) return report_failed(path, r.error());
    out.report_files.push_back(path);
  }
  if (options.reports.count("html")) {
    const std::string path = (dir / (base + "_专业校对报告.html")).string();
    const std::string html = build_report_html(ReportInput{*subtitle_records, prepared.results, applied, prepared.unplaced,
                                                           prepared.unread, name, out.format, options.now});
    if (auto e = write_text(path, html); !e.empty()) return report_failed(path, e);
  }
  if (options.reports.count("docx")) {
    const std::string path = (dir / (base + "_校对报告.docx")).string();
    Json args = report_args;
    args["subName"] = name;
    args["path"] = path;
    auto r = call("kv_export_docx_report", std::move(args));
    if (!r.ok()) return report_failed(path, r.error());
    out.report_files.push_back(path);
  }
  // Set before the JSON report, because that report embeds it.
  out.review = review_json(review);
  if (options.reports.count("json")) {
    const std::string path = (dir / (base + "_校对报告.json")).string();
    Json doc = Json::object();
    doc["subtitle"] = name;
    doc["format"] = out.format;
    doc["encoding"] = (*parsed)["encoding"];
    doc["subtitles"] = subtitles;
    doc["results"] = results;
    // This key holds the positions themselves, while report_args sends result numbers under the
    // same key.
    doc["appliedIndices"] = applied_json(applied);
    doc["review"] = out.review;
    if (auto e = write_text(path, dump_json(doc) + "\n"); !e.empty()) return report_failed(path, e);
  }
  // The review CSV is always written, whichever reports were chosen. With no rows it holds only
  // the header.
  const std::string review_path = (dir / (base + ".review.csv")).string();
  if (auto e = write_text(review_path, review_csv(review)); !e.empty()) return report_failed(review_path, e);

  // A result without "matched" counts as unmatched.
  for (const Json& r : results) {
    if (r.value("matched", false))
      ++out.matched;
    else
      ++out.unmatched;
  }
  out.applied = applied.size();
  out.needs_review = review.size();
  // Adds the comparison's bool as 0 or 1.
  for (const ReviewRow& r : review) out.uncovered += r.kind == ReviewKind::kUncovered;
  out.ok = true;
  return finish(out);
}

}  // namespace lintora::inline check
