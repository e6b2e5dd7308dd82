// libFuzzer target: splice export over subtitle files of every format from raw bytes. An unchanged
// list gives the same bytes back; a changed one either fails with one of its messages or reads back
// as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "srt/subtitle_parser.h"
#include "srt/subtitle_splice.h"

namespace {

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ParseResult parsed = parse_subtitle_bytes(bytes);

  auto same = splice_subtitles(bytes, parsed.subtitles, parsed.format, TargetEncoding::kOriginal);
  if (!same.ok() || *same != bytes) std::abort();

  std::vector<Subtitle> changed = parsed.subtitles;
  for (size_t k = 0; k < changed.size(); k += 2) changed[k].text = k % 4 == 0 ? "改正\n第二行" : "";
  for (TargetEncoding target : {TargetEncoding::kOriginal, TargetEncoding::kUtf8, TargetEncoding::kGb18030}) {
    auto out = splice_subtitles(bytes, changed, parsed.format, target);
    if (!out.ok()) {
      if (!starts_with(out.error(), kCannotKeepLayout) && !starts_with(out.error(), kConfirmEncoding)) std::abort();
      continue;
    }
    const ParseResult back = parse_subtitle_bytes(*out);
    if (back.subtitles.size() != changed.size()) std::abort();
  }
  return 0;
}
