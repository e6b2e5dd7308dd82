// libFuzzer target: argument texts as the window bridge and the command-line runner decode them
// (depth check, then parsing), then the argument decoding of two pure commands. Aborts when a text
// that passed the depth check cannot be written and read back as the same value, or when a command
// answers with something other than its documented shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/all_commands.h"
#include "core/json.h"
#include "encoding/decode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  static const CommandTable table = build_command_table();
  static AppContext ctx;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = parse_json_text(text);
  if (!check_json_depth(text).ok()) {
    if (parsed.ok()) std::abort();  // parsing refuses whatever the depth check refuses
    return 0;
  }
  if (!parsed.ok()) return 0;
  const std::string dumped = dump_json(*parsed);
  if (!is_valid_utf8(dumped)) std::abort();
  auto again = parse_json_text(dumped);
  if (!again.ok() || *again != *parsed) std::abort();
  if (!parsed->is_object()) return 0;

  auto applied = table.call("kv_apply_corrections", *parsed, ctx);
  if (applied.ok()) {
    if (!applied->is_array() || applied->size() != (*parsed)["subtitles"].size()) std::abort();
  }
  // Alignment only on small arguments, so an input's cost stays that of its decoding.
  if (size <= 512) {
    auto aligned = table.call("kv_run_align", *parsed, ctx);
    if (aligned.ok() && (!aligned->is_array() || aligned->size() != (*parsed)["subtitles"].size())) std::abort();
  }
  return 0;
}
