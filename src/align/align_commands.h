// The alignment command body and its progress events.
#pragma once

#include <cstddef>

#include "align/align_progress.h"
#include "core/command_table.h"
#include "core/records.h"

namespace lintora::inline align {

inline constexpr const char* kAlignProgressEvent = "align-progress";

// A progress sink that sends "align-progress" {done, total} to the page; failures are ignored.
AlignProgress::Sink align_progress_events(AppContext& ctx);

// kv_run_align: arguments `subtitles`, `source`, optional `opts`; a JSON array of SubtitleResult.
Result<Json> run_align_command(const Args& args, AppContext& ctx);
// The same answering with the results as records (written straight to text when asked for text).
Result<Answer> run_align_answer(const Args& args, AppContext& ctx);

// The alignment itself for callers that go on with the records (the review's own command): the
// same checks, progress events and stage marks as kv_run_align.
Result<std::vector<SubtitleResult>> align_records(const std::vector<Subtitle>& subtitles, const std::string& source,
                                                  const AlignOptions& options, AppContext& ctx);

// Adds kv_run_align.
void register_align_commands(CommandTable& table);

}  // namespace lintora::inline align
