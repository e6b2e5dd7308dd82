// libFuzzer target: both alignment modes over subtitles and a script cut from the input. Every run
// gives one result per subtitle, in order, with a confidence in [0, 1], well-formed UTF-8 texts, and
// difference offsets that point at the characters they name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "align/exact/align_engine.h"
#include "align/robust/robust_align.h"
#include "encoding/decode_text.h"

namespace {

using namespace lintora;

bool holds_at(std::string_view text, uint64_t pos, std::string_view piece) {
  return pos <= text.size() && text.substr(pos, piece.size()) == piece;
}

void check(const std::vector<Subtitle>& subs, std::string_view source, const std::vector<SubtitleResult>& results) {
  if (results.size() != subs.size()) std::abort();
  for (size_t k = 0; k < subs.size(); ++k) {
    const SubtitleResult& r = results[k];
    if (r.index != subs[k].index) std::abort();
    if (!(r.confidence >= 0.0 && r.confidence <= 1.0)) std::abort();
    if (!is_valid_utf8(r.corrected_text) || !is_valid_utf8(r.source_text) || !is_valid_utf8(r.note)) std::abort();
    // the run is a piece of the script
    if (!r.source_text.empty() && source.find(r.source_text) == std::string_view::npos) std::abort();
    for (const DiffItem& d : r.diffs) {
      if (!is_valid_utf8(d.sub_char) || !is_valid_utf8(d.src_char)) std::abort();
      // A deleted character past the run's end points at the script's next character, after the white
      // space or markup that follows the run: past the run's text, never past the script.
      const size_t src_room = d.src_char.empty() ? source.size() : r.source_text.size();
      if (d.pos_sub > subs[k].text.size() || d.pos_src > src_room) std::abort();
      if ((!d.sub_char.empty() && !holds_at(subs[k].text, d.pos_sub, d.sub_char)) ||
          (!d.src_char.empty() && !holds_at(r.source_text, d.pos_src, d.src_char))) {
        std::fprintf(stderr, "subtitle %zu [%s]\nrun [%s]\n%s [%s]@%llu [%s]@%llu\n", k, subs[k].text.c_str(),
                     r.source_text.c_str(), d.diff_type.c_str(), d.sub_char.c_str(),
                     static_cast<unsigned long long>(d.pos_sub), d.src_char.c_str(),
                     static_cast<unsigned long long>(d.pos_src));
        std::abort();
      }
    }
  }
}

}  // namespace

// Input: one byte of options (bit 0 robust mode, bit 1 punctuation differences), then texts separated
// by NUL bytes; the last is the script, the others the subtitles. Ill-formed UTF-8 is replaced first,
// as the page only ever sends well-formed text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const std::string text = decode_utf8_lenient(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find('\0', from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  const std::string source = text.substr(from);
  std::vector<Subtitle> subs;
  for (const std::string& p : parts) {
    subs.push_back({static_cast<uint32_t>(subs.size() % 3 + 1), subs.size() * 1000, subs.size() * 1000 + 900, p});
  }
  const bool flag_punct = (options & 2) != 0;
  const auto results = (options & 1) != 0 ? run_robust_align(subs, source, flag_punct)
                                          : run_exact_align(subs, source, flag_punct);
  check(subs, source, results);
  return 0;
}
