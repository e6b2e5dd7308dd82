// decode_text with a map back to the file's bytes. UTF-16 and gb18030 share their decoders with
// decode_text; the UTF-8 one is the same state machine as in unicode_decoders.cpp without its fast
// path, and a test checks that the texts agree.
#include "encoding/decode_offsets.h"

#include "encoding/gb18030_decoder.h"
#include "encoding/utf16_decoder.h"
#include "encoding/utf8_append.h"
#include "encoding/utf8_step.h"

namespace lintora::inline encoding {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

class Builder {
 public:
  explicit Builder(size_t reserve) {
    text_.reserve(reserve);
    starts_.reserve(reserve + 1);
  }
  // Appends one decoded character read from the bytes starting at `from`.
  void emit(char32_t cp, size_t from) {
    encoding::append_utf8(text_, cp);
    starts_.resize(text_.size(), static_cast<uint32_t>(from));
  }
  // Appends bytes that decode to themselves (valid UTF-8) starting at file offset `from`.
  void copy(std::string_view bytes, size_t from) {
    for (size_t k = 0; k < bytes.size(); ++k) {
      // continuation bytes belong to the character before them
      if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) from_ = from + k;
      text_.push_back(bytes[k]);
      starts_.push_back(static_cast<uint32_t>(from_));
    }
  }
  MappedText finish(std::string label, size_t end) {
    starts_.push_back(static_cast<uint32_t>(end));
    return MappedText{DecodedText{std::move(text_), std::move(label), {}}, std::move(starts_)};
  }

 private:
  std::string text_;
  std::vector<uint32_t> starts_;
  size_t from_ = 0;
};

MappedText utf8_lenient(std::string_view bytes, size_t base, std::string label) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  Builder out(n);
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.copy(bytes.substr(i, 1), base + i);
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(p, i, n);
    if (step.ok) out.copy(bytes.substr(i, step.length), base + i);
    else out.emit(kReplacement, base + i);
    i += step.length;
  }
  return out.finish(std::move(label), base + n);
}

// `bytes` follow the two bytes of the mark.
MappedText utf16(std::string_view bytes, bool big_endian, std::string label) {
  struct Sink {
    Builder out;
    void put(char32_t cp, size_t from) { out.emit(cp, 2 + from); }
  } sink{Builder(bytes.size())};
  decode_utf16_to(bytes, big_endian, sink);
  return sink.out.finish(std::move(label), 2 + bytes.size() / 2 * 2);
}

MappedText gb18030_mapped(std::string_view bytes) {
  struct Sink {
    std::string_view bytes;
    Builder out;
    void ascii(size_t from, size_t to) { out.copy(bytes.substr(from, to - from), from); }
    void put(char32_t cp, size_t from) { out.emit(cp, from); }
  } sink{bytes, Builder(bytes.size() + bytes.size() / 2)};
  const bool error = gb18030::decode(bytes, sink);
  return sink.out.finish(error ? "GBK (含无法识别字符)" : "GBK/GB18030", bytes.size());
}

MappedText identity(std::string_view bytes) {
  Builder out(bytes.size());
  out.copy(bytes, 0);
  return out.finish("UTF-8", bytes.size());
}

}  // namespace

MappedText decode_text_mapped(std::string_view bytes) {
  auto starts_with = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts_with("\xEF\xBB\xBF")) return utf8_lenient(bytes.substr(3), 3, "UTF-8 (BOM)");
  if (starts_with("\xFF\xFE")) return utf16(bytes.substr(2), false, "UTF-16 LE");
  if (starts_with("\xFE\xFF")) return utf16(bytes.substr(2), true, "UTF-16 BE");
  if (is_valid_utf8(bytes)) return identity(bytes);
  if (std::string warning = mostly_utf8_warning(bytes); !warning.empty()) {
    MappedText mapped = utf8_lenient(bytes, 0, "UTF-8 (含无法识别字符)");
    mapped.decoded.warning = std::move(warning);
    return mapped;
  }
  return gb18030_mapped(bytes);
}

}  // namespace lintora::inline encoding
