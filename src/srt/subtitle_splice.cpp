// Splice export: read the imported file again with the places of its texts, check it still holds
// the same entries, replace the texts that changed in the file's own bytes, and read the result
// back to make sure the file's structure carried the new texts.
#include "srt/subtitle_splice.h"

#include "srt/cue_text_guard.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "encoding/decode_offsets.h"
#include "encoding/encode_text.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_text.h"

namespace lintora::inline srt {

namespace {

using subtitle::TextPlace;

// One replacement in the decoded text: [begin, end) becomes `text` (UTF-8, line breaks already
// in the file's form).
struct Edit {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
  size_t entry = 0;  // position in the list
};

std::vector<std::string> split_at_line_feeds(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t lf = text.find('\n', start);
    lines.emplace_back(text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines, size_t from, size_t to, std::string_view sep) {
  std::string out;
  for (size_t k = from; k < to; ++k) {
    if (k != from) out += sep;
    out += lines[k];
  }
  return out;
}

// The line end that follows `line` in `text`, or `fallback` when it is the unterminated last line.
std::string_view line_end_after(std::string_view text, std::string_view line, std::string_view fallback) {
  const size_t end = static_cast<size_t>(line.data() - text.data()) + line.size();
  if (text.substr(end, 2) == "\r\n") return "\r\n";
  if (text.substr(end, 1) == "\n") return "\n";
  return fallback;
}

// Replacements turning the entry at `place` into `new_text`. Lines that stay the same keep their
// bytes, and so do the separators around them (a soft "\n" of ASS among them).
void entry_edits(std::string_view text, const TextPlace& place, std::string_view new_text,
                 std::string_view file_line_end, size_t entry, std::vector<Edit>& edits) {
  auto begin_of = [&](std::string_view v) { return static_cast<size_t>(v.data() - text.data()); };
  auto end_of = [&](std::string_view v) { return begin_of(v) + v.size(); };
  auto add = [&](size_t begin, size_t end, std::string replacement) {
    edits.push_back(Edit{begin, end, std::move(replacement), entry});
  };

  const std::string_view line_end = line_end_after(text, place.head, file_line_end);
  std::string_view sep = line_end;
  if (place.breaks == TextPlace::Breaks::kAssEscape) sep = "\\N";
  if (place.breaks == TextPlace::Breaks::kSpace) sep = " ";

  std::vector<std::string> m_lines = split_at_line_feeds(new_text);
  if (place.breaks == TextPlace::Breaks::kSpace) m_lines = {join(m_lines, 0, m_lines.size(), " ")};
  if (place.breaks == TextPlace::Breaks::kAssEscape) {
    for (std::string& line : m_lines) {
      std::string guarded;
      subtitle::append_ass_cue_text(guarded, line);
      line = std::move(guarded);
    }
  }
  const std::vector<std::string_view>& l_lines = place.lines;
  const size_t k = l_lines.size(), m = m_lines.size();

  if (k == 0) {
    // an entry without text: the new text goes on the line after the timing line
    if (new_text.empty()) return;
    const std::string_view own_end = line_end_after(text, place.head, "");
    const size_t at = end_of(place.head) + own_end.size();
    std::string lines = join(m_lines, 0, m, sep);
    add(at, at, own_end.empty() ? std::string(sep) + lines : lines + std::string(sep));
    return;
  }
  if (m == k) {
    for (size_t j = 0; j < k; ++j)
      if (m_lines[j] != l_lines[j]) add(begin_of(l_lines[j]), end_of(l_lines[j]), m_lines[j]);
    return;
  }
  size_t a = 0, b = 0;
  const size_t common = std::min(m, k);
  while (a < common && m_lines[a] == l_lines[a]) ++a;
  while (a + b < common && m_lines[m - 1 - b] == l_lines[k - 1 - b]) ++b;
  const size_t mid_l = k - a - b, mid_m = m - a - b;
  if (mid_l > 0 && mid_m > 0) {
    add(begin_of(l_lines[a]), end_of(l_lines[k - b - 1]), join(m_lines, a, m - b, sep));
  } else if (mid_m > 0) {  // lines inserted
    const std::string lines = join(m_lines, a, m - b, sep);
    if (a > 0) {
      add(end_of(l_lines[a - 1]), end_of(l_lines[a - 1]), std::string(sep) + lines);
    } else {
      add(begin_of(l_lines[0]), begin_of(l_lines[0]), lines + std::string(sep));
    }
  } else if (b > 0) {  // lines removed before kept ones
    add(begin_of(l_lines[a]), begin_of(l_lines[k - b]), "");
  } else {  // lines removed at the end
    add(end_of(l_lines[a - 1]), end_of(l_lines[k - 1]), "");
  }
}

// The file's usual line end, for an entry that has none of its own.
std::string_view dominant_line_end(std::string_view text) {
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (i > 0 && text[i - 1] == '\r') {
      ++crlf;
    } else {
      ++lf;
    }
  }
  return crlf > lf ? "\r\n" : "\n";
}

uint64_t entry_number(const std::vector<Subtitle>& subtitles, size_t k) {
  return subtitles[k].index != 0 ? subtitles[k].index : k + 1;
}

// Encodes a replacement text in the file's encoding. Four-byte GB18030 sequences are collected
// unless allowed; code points GB18030 cannot write at all are collected too.
class Encoder {
 public:
  enum class Kind { kUtf8, kUtf16Le, kUtf16Be, kGb18030 };
  Encoder(Kind kind, bool allow_four_bytes) : kind_(kind), allow_four_bytes_(allow_four_bytes) {}

  void append(std::string& out, std::string_view text, uint64_t number) {
    switch (kind_) {
      case Kind::kUtf8:
        out += text;
        return;
      case Kind::kUtf16Le:
      case Kind::kUtf16Be:
        out += encode_utf16(text, kind_ == Kind::kUtf16Be);
        return;
      case Kind::kGb18030:
        for (size_t i = 0; i < text.size();) {
          const size_t at = i;
          const char32_t cp = next_code_point(text, &i);
          const size_t written = append_gb18030(out, cp);
          if (written == 0) unwritable_.push_back({number, std::string(text.substr(at, i - at))});
          if (written == 4 && !allow_four_bytes_) four_byte_.push_back({number, std::string(text.substr(at, i - at))});
        }
        return;
    }
  }

  // "第 3 条的“𠮷”、第 5 条的“😀”", each character named once per entry.
  static std::string describe(const std::vector<std::pair<uint64_t, std::string>>& found) {
    std::string out;
    std::set<std::pair<uint64_t, std::string>> seen;
    uint64_t current = 0;
    bool open = false;
    for (const auto& item : found) {
      if (!seen.insert(item).second) continue;
      if (!open || item.first != current) {
        if (open) out += "”、";
        out += "第 " + std::to_string(item.first) + " 条的“";
        current = item.first;
        open = true;
      }
      out += item.second;
    }
    if (open) out += "”";
    return out;
  }

  std::vector<std::pair<uint64_t, std::string>> four_byte_;
  std::vector<std::pair<uint64_t, std::string>> unwritable_;

 private:
  Kind kind_;
  bool allow_four_bytes_;
};

bool is_gb_label(std::string_view label) { return label == "GBK/GB18030" || label == "GBK (含无法识别字符)"; }

// The text without any white space, for comparing what was meant with what reads back.
std::string without_white_space(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    if (!is_white_space(next_code_point(text, &i))) out.append(text.substr(at, i - at));
  }
  return out;
}

}  // namespace

std::optional<TargetEncoding> parse_target_encoding(std::string_view name) {
  if (name == "original") return TargetEncoding::kOriginal;
  if (name == "UTF-8") return TargetEncoding::kUtf8;
  if (name == "GB18030") return TargetEncoding::kGb18030;
  return std::nullopt;
}

Result<std::string> splice_subtitles(std::string_view original, const std::vector<Subtitle>& list,
                                     std::string_view format, TargetEncoding target,
                                     const std::vector<std::string>* imported_texts) {
  std::vector<Subtitle> copy;
  const std::vector<Subtitle>& subtitles = subtitle::without_control_texts(list, copy);
  const MappedText mapped = decode_text_mapped(original);
  const std::string& text = mapped.decoded.text;
  const std::string& label = mapped.decoded.label;
  const PlacedParse parsed = parse_subtitle_places(text);
  const std::vector<Subtitle>& old_entries = parsed.result.subtitles;

  const std::string changed(kOriginalChanged);
  if (parsed.result.format != format)
    return fail(changed + "格式现为 " + parsed.result.format + "，导入时为 " + std::string(format));
  if (old_entries.size() != subtitles.size())
    return fail(changed + "现有 " + std::to_string(old_entries.size()) + " 条字幕，导出的是 " +
                std::to_string(subtitles.size()) + " 条");
  for (size_t k = 0; k < subtitles.size(); ++k) {
    const Subtitle& a = old_entries[k];
    const Subtitle& b = subtitles[k];
    if (a.index != b.index || a.start_ms != b.start_ms || a.end_ms != b.end_ms)
      return fail(changed + "第 " + std::to_string(k + 1) + " 条的编号或时间与导入时不同");
  }
  if (imported_texts) {
    if (imported_texts->size() != old_entries.size())
      return fail(changed + "导入时有 " + std::to_string(imported_texts->size()) + " 条字幕，现有 " +
                  std::to_string(old_entries.size()) + " 条");
    for (size_t k = 0; k < old_entries.size(); ++k) {
      if (old_entries[k].text != (*imported_texts)[k])
        return fail(changed + "第 " + std::to_string(entry_number(subtitles, k)) + " 条字幕的文字在导入后被修改");
    }
  }

  // Replacements in the decoded text, in file order.
  const std::string_view file_line_end = dominant_line_end(text);
  std::vector<Edit> edits;
  for (size_t k = 0; k < subtitles.size(); ++k) {
    if (subtitles[k].text == old_entries[k].text) continue;
    if (!parsed.places[k].replaceable)
      return fail(std::string(kCannotKeepLayout) + "第 " + std::to_string(entry_number(subtitles, k)) +
                  " 条的文字与时间写在同一行且被时间隔开");
    // WebVTT cue text cannot hold "-->": written escaped, as the reader takes it back
    const std::string new_text = format == "VTT" ? subtitle::escape_vtt_arrows(subtitles[k].text) : subtitles[k].text;
    entry_edits(text, parsed.places[k], new_text, file_line_end, k, edits);
  }

  // Where the bytes come from and how new text is encoded: the file's own bytes in its own
  // encoding, or (converting the whole file) the decoded text, encoded at the end.
  const bool gb = is_gb_label(label);
  const bool convert = (target == TargetEncoding::kUtf8 && label != "UTF-8") ||
                       (target == TargetEncoding::kGb18030 && !gb);
  std::string_view source = original;
  std::vector<uint32_t> identity;
  const std::vector<uint32_t>* starts = &mapped.starts;
  Encoder::Kind kind = Encoder::Kind::kUtf8;
  if (convert) {
    source = text;
    identity.resize(text.size() + 1);
    std::iota(identity.begin(), identity.end(), 0u);
    starts = &identity;
  } else if (label == "UTF-16 LE") {
    kind = Encoder::Kind::kUtf16Le;
  } else if (label == "UTF-16 BE") {
    kind = Encoder::Kind::kUtf16Be;
  } else if (gb) {
    kind = Encoder::Kind::kGb18030;
  }
  Encoder encoder(kind, target == TargetEncoding::kGb18030);

  std::string out;
  out.reserve(source.size() + 256);
  size_t cursor = 0;
  for (const Edit& e : edits) {
    const size_t from = (*starts)[e.begin];
    if (from < cursor) return fail(std::string(kCannotKeepLayout) + "修正后的文字位置重叠");
    out.append(source.substr(cursor, from - cursor));
    encoder.append(out, e.text, entry_number(subtitles, e.entry));
    cursor = (*starts)[e.end];
  }
  out.append(source.substr(cursor));

  if (!encoder.unwritable_.empty())
    return fail(std::string(kCannotKeepLayout) + Encoder::describe(encoder.unwritable_) + "无法用 GB18030 写出");
  if (!encoder.four_byte_.empty())
    return fail(std::string(kConfirmEncoding) + Encoder::describe(encoder.four_byte_) +
                "在 GBK 中没有双字节编码，只能按 GB18030 四字节写出（只认 GBK 的老播放器会显示错误）；"
                "可改存为 UTF-8，或确认仍按 GB18030 保存");
  if (convert && target == TargetEncoding::kGb18030) {
    bool unwritable = false;
    out = encode_gb18030(out, &unwritable);
    if (unwritable) return fail(std::string(kCannotKeepLayout) + "文件中有 GB18030 无法写出的字符");
  }

  // Read the result back: the same entries with the new texts (white space aside, since readers
  // trim lines and join tokens).
  const ParseResult back = parse_subtitle_bytes(out);
  const std::string broken = std::string(kCannotKeepLayout);
  if (back.format != format || back.subtitles.size() != subtitles.size())
    return fail(broken + "修正后的文字会改变文件结构（读回 " + std::to_string(back.subtitles.size()) + " 条）");
  for (size_t k = 0; k < subtitles.size(); ++k) {
    const Subtitle& a = back.subtitles[k];
    const Subtitle& b = subtitles[k];
    if (a.index != b.index || a.start_ms != b.start_ms || a.end_ms != b.end_ms ||
        without_white_space(a.text) != without_white_space(b.text))
      return fail(broken + "第 " + std::to_string(entry_number(subtitles, k)) + " 条修正后的文字会改变文件结构");
  }
  return out;
}

SubtitleLayout subtitle_layout(std::string_view bytes) {
  DecodedText decoded = decode_text(bytes);
  SubtitleLayout layout;
  layout.format = parse_subtitle_text(decoded.text).format;
  layout.encoding = std::move(decoded.label);
  size_t lf = 0, crlf = 0;
  const std::string& text = decoded.text;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (i > 0 && text[i - 1] == '\r') {
      ++crlf;
    } else {
      ++lf;
    }
  }
  layout.line_end = lf && crlf ? "mixed" : crlf ? "CRLF" : lf ? "LF" : "";
  return layout;
}

}  // namespace lintora::inline srt
