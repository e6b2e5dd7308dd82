// The application's own commands: file utilities, source import, corrections, reports, history.
#include "app/app_commands.h"

#include <optional>

#include "encoding/path_text.h"
#include "app/corrections.h"
#include "app/csv_report.h"
#include "app/file_commands.h"
#include "app/history.h"
#include "app/review_state.h"
#include "app/source_import.h"
#include "core/close_guard.h"
#include "core/version.h"
#include "docx/docx_report.h"
#include "platform/data_folder.h"

namespace lintora::inline app {

namespace {

Result<Json> null_or_error(const Status& s) {
  if (!s.ok()) return fail(s.error());
  return Json(nullptr);
}

// The arguments shared by the report commands.
struct ReportArgs {
  std::vector<Subtitle> subtitles;
  std::vector<SubtitleResult> results;
  std::vector<uint32_t> applied;                   // numbers
  std::optional<std::vector<uint32_t>> positions;  // list positions from 0, when the page sends them

  // Positions win over numbers (which may repeat).
  AppliedSet applied_set() const { return positions ? AppliedSet::at_positions(*positions) : AppliedSet(applied); }
};

Result<ReportArgs> report_args(const Args& a) {
  LINTORA_TRY(subtitles, a.get<std::vector<Subtitle>>("subtitles"));
  LINTORA_TRY(results, a.get<std::vector<SubtitleResult>>("results"));
  LINTORA_TRY(applied, a.get<std::vector<uint32_t>>("appliedIndices"));
  LINTORA_TRY(positions, a.get_optional<std::vector<uint32_t>>("appliedPositions"));
  return ReportArgs{std::move(subtitles), std::move(results), std::move(applied), std::move(positions)};
}

// The optional extra rows of the CSV report: each a list of four texts (label, subtitle text, script
// text, status).
Result<std::vector<CsvExtraRow>> csv_extra_rows(const Args& a) {
  LINTORA_TRY(rows, a.get_optional<std::vector<std::vector<std::string>>>("extraRows"));
  std::vector<CsvExtraRow> out;
  if (!rows) return out;
  for (auto& row : *rows) {
    if (row.size() != 4) return fail(std::string("extraRows: 每行应有 4 项"));
    out.push_back(CsvExtraRow{std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3])});
  }
  return out;
}

}  // namespace

void register_app_commands(CommandTable& table) {
  constexpr auto kSync = CommandKind::kSync;

  table.add("kv_app_version", CommandKind::kInstant, [](const Args&, AppContext&) -> Result<Json> { return Json(kAppVersion); });

  table.add("kv_write_text_file", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(content, a.get<std::string>("content"));
    return null_or_error(write_text_file(path, content));
  });

  table.add("kv_scan_folder", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(folder, a.get<std::string>("folder"));
    folder = path_bytes_of(folder);  // the file's real bytes
    LINTORA_TRY(paths, scan_folder(folder));
    return Json(paths);
  });

  table.add("kv_dict_export", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(json, a.get<std::string>("json"));
    return null_or_error(dict_export(path, json));
  });

  table.add("kv_dict_import", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(text, dict_import(path));
    return Json(text);
  });

  table.add("kv_open_url", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(url, a.get<std::string>("url"));
    return null_or_error(open_url(url));
  });

  table.add_answer("kv_parse_source", kSync, [](const Args& a, AppContext&) -> Result<Answer> {
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(source, parse_source(path));
    return Answer::from_records(std::move(source));
  });

  table.add_answer("kv_apply_corrections", kSync, [](const Args& a, AppContext&) -> Result<Answer> {
    LINTORA_TRY(r, report_args(a));
    // positions, when the page sends them, win over numbers (which may repeat)
    if (r.positions) return Answer::from_records(apply_corrections_at(r.subtitles, r.results, *r.positions));
    return Answer::from_records(apply_corrections(r.subtitles, r.results, r.applied));
  });

  table.add("kv_export_report", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(r, report_args(a));
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    LINTORA_TRY(extra, csv_extra_rows(a));
    auto s = export_csv_report(r.subtitles, r.results, r.applied_set(), path, extra);
    if (!s.ok()) return fail(s.error());
    return Json(path_text_of(path));
  });

  table.add("kv_export_docx_report", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(r, report_args(a));
    LINTORA_TRY(sub_name, a.get<std::string>("subName"));
    LINTORA_TRY(path, a.get<std::string>("path"));
    path = path_bytes_of(path);  // the file's real bytes
    auto s = export_docx_report(r.subtitles, r.results, r.applied_set(), sub_name, path);
    if (!s.ok()) return fail(s.error());
    return Json(path_text_of(path));
  });

  // A save runs beside the ordered commands (its index update is serialised by the store's lock), so
  // the page's next call never waits for the automatic save after a check.
  table.add("kv_history_add", CommandKind::kAsync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(record, a.get<HistoryRecord>("record"));
    return null_or_error(history_add(record));
  });

  table.add("kv_history_list", kSync, [](const Args&, AppContext&) -> Result<Json> {
    Json out = Json::array();
    for (const auto& r : history_list()) out.push_back(history_meta_json(r));
    return out;
  });

  table.add("kv_history_load", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(id, a.get<std::string>("id"));
    LINTORA_TRY(record, history_load(id));
    return to_json(record);
  });

  table.add("kv_history_delete", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(id, a.get<std::string>("id"));
    return null_or_error(history_delete(id));
  });

  // The review in progress. Ordered with the other commands, so a clear after an export is never
  // overtaken by a save sent before it.
  table.add("kv_review_state_save", kSync, [](const Args& a, AppContext&) -> Result<Json> {
    LINTORA_TRY(base, a.get_optional<Json>("base"));
    LINTORA_TRY(marks, a.get<Json>("marks"));
    LINTORA_TRY(folder, data_folder());
    return null_or_error(save_review_state(folder, base, marks));
  });

  table.add("kv_review_state_load", kSync, [](const Args&, AppContext&) -> Result<Json> {
    LINTORA_TRY(folder, data_folder());
    std::vector<std::string> set_aside;
    auto kept = load_review_state(folder, &set_aside);
    if (!kept && set_aside.empty()) return Json(nullptr);
    // What could not be read is named, so the page can say so beside what it offers.
    if (!kept) return Json{{"base", nullptr}, {"marks", nullptr}, {"unreadable", set_aside}};
    return Json{{"base", std::move(kept->base)}, {"marks", std::move(kept->marks)}, {"unreadable", set_aside}};
  });

  table.add("kv_review_state_clear", kSync, [](const Args&, AppContext&) -> Result<Json> {
    LINTORA_TRY(folder, data_folder());
    return null_or_error(clear_review_state(folder));
  });

  // Closing the window while work is not exported asks the page first (armed), which then closes it.
  // Beside the ordered commands, so a long check never holds the answer to a close.
  table.add("kv_close_guard", CommandKind::kAsync, [](const Args& a, AppContext& ctx) -> Result<Json> {
    LINTORA_TRY(armed, a.get<bool>("armed"));
    if (auto guard = std::static_pointer_cast<CloseGuard>(ctx.service(kCloseGuardServiceName))) guard->set_armed(armed);
    return Json(nullptr);
  });

  table.add("kv_close_window", CommandKind::kAsync, [](const Args&, AppContext& ctx) -> Result<Json> {
    if (auto guard = std::static_pointer_cast<CloseGuard>(ctx.service(kCloseGuardServiceName))) guard->close_now();
    return Json(nullptr);
  });

  // What the store had to set aside since the page last asked (files it could not read), once;
  // null when there is nothing to tell.
  table.add("kv_history_notice", kSync, [](const Args&, AppContext&) -> Result<Json> {
    std::string notice = history_take_notice();
    return notice.empty() ? Json(nullptr) : Json(notice);
  });
}

}  // namespace lintora::inline app
