// kv_run_align: subtitles and source in, one SubtitleResult per subtitle out, progress events while it runs.
#include "align/align_commands.h"

#include "align/align_engine.h"
#include "align/robust_align.h"
#include "core/stage_clock.h"

namespace lintora {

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

Result<Json> run_align_command(const Args& args, AppContext& ctx) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(source, args.get<std::string>("source"));
  LINTORA_TRY(opts, args.get_optional<AlignOptions>("opts"));
  const AlignOptions options = opts.value_or(AlignOptions{});
  // "robust" selects the global locating mode; absent, null or "exact" the plain engine.
  const bool robust = options.mode && *options.mode == "robust";
  stage_mark("decoded");
  AlignProgress progress(subtitles.size(), align_progress_events(ctx));
  std::vector<SubtitleResult> results = robust ? run_robust_align(subtitles, source, options.flag_punct, &progress)
                                               : run_exact_align(subtitles, source, options.flag_punct, &progress);
  stage_mark("aligned");
  Json out = to_json(results);
  progress.finish();
  return out;
}

void register_align_commands(CommandTable& table) {
  table.add("kv_run_align", CommandKind::kSync, run_align_command);
}

}  // namespace lintora
