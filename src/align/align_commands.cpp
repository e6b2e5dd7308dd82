// kv_run_align: subtitles and source in, one SubtitleResult per subtitle out, then the progress events.
#include "align_commands.h"

#include "align_engine.h"
#include "commands.h"
#include "robust_align.h"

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

namespace {

// The results as page records, in the field order of to_json(SubtitleResult); the texts are moved
// into the records rather than copied, and every array and object is sized once.
Json results_json(std::vector<SubtitleResult>&& results) {
  Json arr = Json::array();
  Json::array_t& items = arr.get_ref<Json::array_t&>();
  items.reserve(results.size());
  for (SubtitleResult& r : results) {
    Json diffs = Json::array();
    Json::array_t& diff_items = diffs.get_ref<Json::array_t&>();
    diff_items.reserve(r.diffs.size());
    for (DiffItem& d : r.diffs) {
      Json item = Json::object();
      Json::object_t& fields = item.get_ref<Json::object_t&>();
      fields.reserve(6);
      fields.emplace_back("diff_type", std::move(d.diff_type));
      fields.emplace_back("sub_char", std::move(d.sub_char));
      fields.emplace_back("src_char", std::move(d.src_char));
      fields.emplace_back("pos_sub", d.pos_sub);
      fields.emplace_back("pos_src", d.pos_src);
      fields.emplace_back("hint", std::move(d.hint));
      diff_items.push_back(std::move(item));
    }
    Json record = Json::object();
    Json::object_t& fields = record.get_ref<Json::object_t&>();
    fields.reserve(7);
    fields.emplace_back("index", r.index);
    fields.emplace_back("matched", r.matched);
    fields.emplace_back("confidence", r.confidence);
    fields.emplace_back("source_text", std::move(r.source_text));
    fields.emplace_back("corrected_text", std::move(r.corrected_text));
    fields.emplace_back("diffs", std::move(diffs));
    fields.emplace_back("note", std::move(r.note));
    items.push_back(std::move(record));
  }
  return arr;
}

}  // namespace

Result<Json> run_align_command(const Args& args, AppContext& ctx) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(source, args.get<std::string>("source"));
  LINTORA_TRY(opts, args.get_optional<AlignOptions>("opts"));
  const AlignOptions options = opts.value_or(AlignOptions{});
  // "robust" selects the global locating mode; absent, null or "exact" the plain engine.
  const bool robust = options.mode && *options.mode == "robust";
  std::vector<SubtitleResult> results = robust ? run_robust_align(subtitles, source, options.flag_punct)
                                               : run_exact_align(subtitles, source, options.flag_punct);
  Json out = results_json(std::move(results));
  emit_align_progress(ctx, subtitles.size());
  return out;
}

void register_align_commands(CommandTable& table) {
  table.add("kv_run_align", CommandKind::kSync, run_align_command);
}

}  // namespace lintora
