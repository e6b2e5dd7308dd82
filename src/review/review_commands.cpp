// Commands of the review rules. They run on the command worker like kv_run_align, and the prepared
// results travel as text written straight from the records.
#include "review/review_commands.h"

#include <ctime>

#include "align/align_commands.h"
#include "core/json_text.h"
#include "core/stage_clock.h"
#include "review/dict_csv.h"
#include "review/report_html.h"

namespace lintora::inline review {

namespace {

// Writes the positions as a compact JSON array, so {0, 3, 7} becomes "[0,3,7]" and an empty list
// becomes "[]". write_json uses it for the applied list and for each group's rows.
void append_positions(std::string& out, const std::vector<uint32_t>& v) {
  out += '[';
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    append_json_uint(out, v[i]);
  }
  out += ']';
}

// One object per unplaced subtitle with the keys k, index and text, the same shape unplaced_of
// reads back for the report.
Json unplaced_json(const std::vector<UnplacedSubtitle>& unplaced) {
  Json out = Json::array();
  for (const auto& u : unplaced) out.push_back(Json{{"k", u.k}, {"index", u.index}, {"text", u.text}});
  return out;
}

// Each object also carries "line", computed here by unread_line so the page never works it out.
// unread_of ignores that key when it reads the list back.
Json unread_json(const std::vector<UnreadPassage>& unread) {
  Json out = Json::array();
  for (const auto& p : unread)
    out.push_back(Json{{"para", p.para}, {"start", p.start}, {"text", p.text}, {"near", p.near}, {"line", unread_line(p)}});
  return out;
}

// A missing or null value gives an empty list, and any other non-array is an error. Non-object
// elements are skipped, and missing fields fall back to 0 and the empty string.
Result<std::vector<UnplacedSubtitle>> unplaced_of(const Json& v) {
  std::vector<UnplacedSubtitle> out;
  if (v.is_null()) return out;
  if (!v.is_array()) return fail("unplaced must be an array");
  for (const Json& u : v) {
    if (!u.is_object()) continue;
    out.push_back({u.value("k", 0u), u.value("index", 0u), u.value("text", std::string())});
  }
  return out;
}

// Same reading rules as unplaced_of, except that a passage without "near" gets -1 rather than 0.
Result<std::vector<UnreadPassage>> unread_of(const Json& v) {
  std::vector<UnreadPassage> out;
  if (v.is_null()) return out;
  if (!v.is_array()) return fail("unread must be an array");
  for (const Json& p : v) {
    if (!p.is_object()) continue;
    out.push_back({p.value("para", 0u), p.value("start", uint64_t{0}), p.value("text", std::string()),
                   p.value("near", int64_t{-1})});
  }
  return out;
}

// An absent key gives an empty list instead of a failure.
Result<std::vector<uint32_t>> positions_of(const Args& args, const char* key) {
  LINTORA_TRY(v, args.get_optional<std::vector<uint32_t>>(key));
  return v.value_or(std::vector<uint32_t>{});
}

// Only a non-object opts fails. A field of the wrong type keeps its default, and an unknown policy
// name becomes kKeep. Any apply string other than "all" or "none" selects kHigh, so "ALL" and
// "high" both give kHigh.
Result<PrepareOptions> options_of(const Json& opts) {
  PrepareOptions o;
  if (opts.is_null()) return o;
  if (!opts.is_object()) return fail("opts must be an object");
  if (auto it = opts.find("policy"); it != opts.end() && it->is_string())
    o.policy = punct_policy_of(it->get<std::string>()).value_or(PunctPolicy::kKeep);
  if (auto it = opts.find("flag_punct"); it != opts.end() && it->is_boolean()) o.flag_punct = it->get<bool>();
  if (auto it = opts.find("high"); it != opts.end() && it->is_boolean()) o.high = it->get<bool>();
  if (auto it = opts.find("preset"); it != opts.end() && it->is_string()) o.preset = it->get<std::string>();
  if (auto it = opts.find("dict"); it != opts.end()) o.dict = dict_of(*it);
  if (auto it = opts.find("apply"); it != opts.end() && it->is_string()) {
    const std::string a = it->get<std::string>();
    o.apply = a == "all" ? ApplyMode::kAll : a == "none" ? ApplyMode::kNone : ApplyMode::kHigh;
  }
  return o;
}

// The results arrive from the caller and are prepared as they stand; no alignment runs here.
Result<Answer> prepare_command(const Args& args, AppContext&) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(results, args.get<std::vector<SubtitleResult>>("results"));
  LINTORA_TRY(source, args.take_string("source"));
  auto opts = options_of(args.raw().contains("opts") ? args.raw()["opts"] : Json());
  if (!opts.ok()) return fail("invalid args `opts` for command `kv_review_prepare`: " + opts.error());
  return Answer::from_records(prepare_review(std::move(results), subtitles, source, *opts));
}

// Alignment and preparation in one call: the results never travel to the page and back between them.
// The engine always reports punctuation differences; `review.flag_punct` decides whether they are listed.
Result<Answer> run_review_command(const Args& args, AppContext& ctx) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(source, args.take_string("source"));
  LINTORA_TRY(align_opts, args.get_optional<AlignOptions>("opts"));
  AlignOptions align = align_opts.value_or(AlignOptions{});
  align.flag_punct = true;
  // The review options are checked before align_records, so a malformed `review` fails without
  // paying for the alignment.
  auto opts = options_of(args.raw().contains("review") ? args.raw()["review"] : Json());
  if (!opts.ok()) return fail("invalid args `review` for command `kv_run_review`: " + opts.error());
  LINTORA_TRY(results, align_records(subtitles, source, align, ctx));
  Prepared prepared = prepare_review(std::move(results), subtitles, source, *opts);
  stage_mark("passes");
  return Answer::from_records(std::move(prepared));
}

// The lists the review tools show for the results as they stand (after edits or a restored review).
Result<Json> review_lists_command(const Args& args, AppContext&) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(results, args.get<std::vector<SubtitleResult>>("results"));
  LINTORA_TRY(source, args.take_string("source"));
  // Both lists are recomputed from the submitted results on each call, so edits made on the page
  // since preparation show up.
  const auto unplaced = unplaced_subtitles(results, subtitles);
  const auto unread = unread_passages(source, results);
  Json groups = Json::array();
  // Uses the default threshold, so a replacement seen in only one row forms no group.
  for (const ProposalGroup& g : proposal_groups(results))
    groups.push_back(Json{{"key", g.key}, {"from", g.from}, {"to", g.to}, {"rows", g.rows}});
  Json rows = Json::array();
  for (auto& row : csv_extra_rows(unplaced, unread)) rows.push_back(row);
  return Json{{"groups", std::move(groups)}, {"unplaced", unplaced_json(unplaced)}, {"unread", unread_json(unread)},
              {"extraRows", std::move(rows)}};
}

Result<Json> dict_parse_command(const Args& args, AppContext&) {
  LINTORA_TRY(text, args.take_string("text"));
  // A parse failure is not a command failure: the answer is a successful {"error": message} object
  // for the page to show.
  auto parsed = parse_dict_csv(text);
  if (!parsed.ok()) return Json{{"error", parsed.error()}};
  Json pairs = Json::array();
  // Each pair goes out as a two-element array [wrong, right], the shape dict_of accepts, so the
  // parsed dictionary can be sent straight back as opts.dict.
  for (const auto& [w, r] : parsed->pairs) pairs.push_back(Json::array({w, r}));
  Json skipped = Json::array();
  for (const auto& s : parsed->skipped) skipped.push_back(Json{{"line", s.line}, {"reason", skip_reason_name(s.reason)}});
  return Json{{"pairs", std::move(pairs)}, {"skipped", std::move(skipped)},
              {"message", skipped_message(parsed->skipped, false)}};
}

Result<Json> dict_format_command(const Args& args, AppContext&) {
  auto it = args.raw().find("dict");
  return Json{{"text", format_dict_csv(it == args.raw().end() ? std::vector<WordPair>{} : dict_of(*it))}};
}

Result<Json> report_html_command(const Args& args, AppContext&) {
  LINTORA_TRY(subtitles, args.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(results, args.get<std::vector<SubtitleResult>>("results"));
  LINTORA_TRY(applied, positions_of(args, "applied"));
  LINTORA_TRY(sub_name, args.get_optional<std::string>("subName"));
  LINTORA_TRY(format, args.get_optional<std::string>("format"));
  LINTORA_TRY(now, args.get_optional<std::string>("now"));
  // value() yields null when the key is absent, and both readers take null as an empty list.
  LINTORA_TRY(unplaced, unplaced_of(args.raw().value("unplaced", Json())));
  LINTORA_TRY(unread, unread_of(args.raw().value("unread", Json())));
  // in holds spans over the local subtitles and results vectors, so it is valid only within this
  // call. An absent name or format becomes an empty string, and an absent now becomes the current
  // local time from report_now.
  ReportInput in{subtitles, results, std::move(applied), std::move(unplaced), std::move(unread),
                 sub_name.value_or(""), format.value_or(""), now.value_or(report_now(std::time(nullptr)))};
  return Json{{"html", build_report_html(in)}};
}

}  // namespace

// Keeps each entry that is an array whose first two elements are strings, dropping any extra
// elements. For [["teh","the","x"], 5, ["a"]] the result is the single pair teh→the.
std::vector<WordPair> dict_of(const Json& value) {
  std::vector<WordPair> out;
  if (!value.is_array()) return out;
  for (const Json& e : value)
    if (e.is_array() && e.size() >= 2 && e[0].is_string() && e[1].is_string())
      out.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
  return out;
}

// Builds the text by hand, so each result is written straight from its record by core::write_json;
// only the unplaced and unread lists pass through Json values. counts.applied is the length of the
// applied list.
void write_json(std::string& out, const Prepared& p) {
  out += "{\"results\":[";
  for (size_t i = 0; i < p.results.size(); ++i) {
    if (i) out += ',';
    core::write_json(out, p.results[i]);
  }
  out += "],\"applied\":";
  append_positions(out, p.applied);
  out += ",\"counts\":{\"applied\":";
  append_json_uint(out, p.applied.size());
  out += ",\"matched\":";
  append_json_uint(out, p.matched);
  out += ",\"diff\":";
  append_json_uint(out, p.diff);
  out += "},\"groups\":[";
  for (size_t i = 0; i < p.groups.size(); ++i) {
    const ProposalGroup& g = p.groups[i];
    if (i) out += ',';
    out += "{\"key\":";
    append_json_string(out, g.key);
    out += ",\"from\":";
    append_json_string(out, g.from);
    out += ",\"to\":";
    append_json_string(out, g.to);
    out += ",\"rows\":";
    append_positions(out, g.rows);
    out += '}';
  }
  out += "],\"unplaced\":";
  out += dump_json(unplaced_json(p.unplaced));
  out += ",\"unread\":";
  out += dump_json(unread_json(p.unread));
  out += '}';
}

Json to_json(const Prepared& p) {
  std::string text;
  write_json(text, p);
  // Goes through the text and parses it back, so the Json value has exactly the shape write_json
  // produces.
  return Json::parse(text);
}

// add_answer registers the two commands that return an Answer built from records; add registers
// those that return a Json value. All six are registered as kSync.
void register_review_commands(CommandTable& table) {
  table.add_answer("kv_review_prepare", CommandKind::kSync, prepare_command);
  table.add_answer("kv_run_review", CommandKind::kSync, run_review_command);
  table.add("kv_review_lists", CommandKind::kSync, review_lists_command);
  table.add("kv_dict_csv_parse", CommandKind::kSync, dict_parse_command);
  table.add("kv_dict_csv_format", CommandKind::kSync, dict_format_command);
  table.add("kv_report_html", CommandKind::kSync, report_html_command);
}

}  // namespace lintora::inline review
