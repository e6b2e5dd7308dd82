// libFuzzer target: the lossless export over an original that changed after import. The input is
// cut at the first NUL into the file as imported and the file as it is now. Whatever the change,
// the export either refuses with "原文件已变化：" or one of its other messages, or the file now
// holds exactly the imported texts and the result reads back as the corrected entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "srt/subtitle_parser.h"
#include "srt/subtitle_splice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view imported = input.substr(0, nul);
  const std::string_view now = nul == std::string_view::npos ? imported : input.substr(nul + 1);
  const ParseResult at_import = parse_subtitle_bytes(imported);
  std::vector<std::string> texts;
  for (const Subtitle& s : at_import.subtitles) texts.push_back(s.text);
  std::vector<Subtitle> corrected = at_import.subtitles;
  for (size_t k = 0; k < corrected.size(); k += 3) corrected[k].text = "改正";

  auto out = splice_subtitles(now, corrected, at_import.format, TargetEncoding::kUtf8, &texts);
  if (!out.ok()) {
    const std::string& e = out.error();
    if (e.rfind(kOriginalChanged, 0) != 0 && e.rfind(kCannotKeepLayout, 0) != 0 && e.rfind(kConfirmEncoding, 0) != 0)
      std::abort();
    return 0;
  }
  const ParseResult current = parse_subtitle_bytes(now);
  if (current.subtitles.size() != texts.size()) std::abort();
  for (size_t k = 0; k < texts.size(); ++k)
    if (current.subtitles[k].text != texts[k]) std::abort();  // an edit after import was written over
  if (parse_subtitle_bytes(*out).subtitles.size() != corrected.size()) std::abort();
  return 0;
}
