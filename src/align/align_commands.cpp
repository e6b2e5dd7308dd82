// kv_run_align: subtitles and source in, one SubtitleResult per subtitle out, progress events while it runs.
#include "align/align_commands.h"

#include "align/exact/align_engine.h"
#include "align/exact/long_lines.h"
#include "align/robust/robust_align.h"
#include "core/stage_clock.h"

namespace lintora::inline align {

AlignProgress::Sink align_progress_events(AppContext& ctx) {
  return [&ctx](size_t done, size_t total) {
    Json payload = Json::object();
    payload["done"] = static_cast<uint64_t>(done);
    payload["total"] = static_cast<uint64_t>(total);
    try {
      ctx.emit(kAlignProgressEvent, payload);
    } catch (...) {
      // A page that cannot be told about progress still gets its results.
    }
  };
}

Result<std::vector<SubtitleResult>> align_records(const std::vector<Subtitle>& subtitles, const std::string& source,
                                                  const AlignOptions& options, AppContext& ctx) {
  // "robust" selects the global locating mode; absent, null or "exact" the plain engine.
  const bool robust = options.mode && *options.mode == "robust";
  // A line too long for the exact mode's tables is refused before any work; the robust mode cuts it.
  if (!robust) {
    if (auto bounded = check_exact_line_lengths(subtitles); !bounded.ok()) return fail(bounded.error());
  }
  stage_mark("decoded");
  AlignProgress progress(subtitles.size(), align_progress_events(ctx));
  std::vector<SubtitleResult> results = robust ? run_robust_align_bounded(subtitles, source, options.flag_punct, &progress)
                                               : run_exact_align(subtitles, source, options.flag_punct, &progress);
  stage_mark("aligned");
  progress.finish();
  return results;
}

Result<Answer> run_align_answer(const Args& args, AppContext& ctx) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(source, args.take_string("source"));
  LINTORA_TRY(opts, args.get_optional<AlignOptions>("opts"));
  LINTORA_TRY(results, align_records(subtitles, source, opts.value_or(AlignOptions{}), ctx));
  return Answer::from_records(std::move(results));
}

Result<Json> run_align_command(const Args& args, AppContext& ctx) {
  LINTORA_TRY(answer, run_align_answer(args, ctx));
  return std::move(answer).take_tree();
}

void register_align_commands(CommandTable& table) {
  table.add_answer("kv_run_align", CommandKind::kSync, run_align_answer);
}

}  // namespace lintora::inline align
