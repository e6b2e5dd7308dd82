// kv_run_align: subtitles and source in, one SubtitleResult per subtitle out, then the progress events.
#include "align/align_commands.h"

#include "align/align_engine.h"
#include "align/robust_align.h"

namespace lintora {

void emit_align_progress(AppContext& ctx, size_t total) {
  for (size_t i = 0; i < total; ++i) {
    const size_t done = i + 1;
    if (done % 50 != 0 && done != total) continue;
    Json payload = Json::object();
    payload["done"] = static_cast<uint64_t>(done);
    payload["total"] = static_cast<uint64_t>(total);
    try {
      ctx.emit(kAlignProgressEvent, payload);
    } catch (...) {
      // A page that cannot be told about progress still gets its results.
    }
  }
}

Result<Json> run_align_command(const Args& args, AppContext& ctx) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(source, args.get<std::string>("source"));
  LINTORA_TRY(opts, args.get_optional<AlignOptions>("opts"));
  const AlignOptions options = opts.value_or(AlignOptions{});
  // "robust" selects the global locating mode; absent, null or "exact" the plain engine.
  const bool robust = options.mode && *options.mode == "robust";
  std::vector<SubtitleResult> results = robust ? run_robust_align(subtitles, source, options.flag_punct)
                                               : run_exact_align(subtitles, source, options.flag_punct);
  Json out = to_json(results);
  emit_align_progress(ctx, subtitles.size());
  return out;
}

void register_align_commands(CommandTable& table) {
  table.add("kv_run_align", CommandKind::kSync, run_align_command);
}

}  // namespace lintora
