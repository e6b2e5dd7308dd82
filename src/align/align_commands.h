// The alignment command body and its progress events.
#pragma once

#include <cstddef>

#include "core/command_table.h"

namespace lintora {

inline constexpr const char* kAlignProgressEvent = "align-progress";

// Sends "align-progress" {done, total} for every 50th subtitle and the last one; failures are ignored.
void emit_align_progress(AppContext& ctx, size_t total);

// kv_run_align: arguments `subtitles`, `source`, optional `opts`; a JSON array of SubtitleResult.
Result<Json> run_align_command(const Args& args, AppContext& ctx);

// Adds kv_run_align.
void register_align_commands(CommandTable& table);

}  // namespace lintora
