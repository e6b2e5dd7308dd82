// decode_text with a map back to the file's bytes. The decoders are the same state machines as in
// unicode_decoders.cpp and gb18030.cpp, without their fast paths; a test checks that the texts agree.
#include "encoding/decode_offsets.h"

#include <algorithm>

#include "encoding/gb18030_tables.h"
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
    return MappedText{DecodedText{std::move(text_), std::move(label)}, std::move(starts_)};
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

MappedText utf16(std::string_view bytes, bool big_endian, std::string label) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  auto unit_at = [&](size_t k) -> char32_t {
    const unsigned char a = p[2 * k], b = p[2 * k + 1];
    return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
  };
  Builder out(units * 2);
  size_t k = 0;
  while (k < units) {
    const size_t from = 2 + 2 * k;
    const char32_t u = unit_at(k++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k < units) {
        const char32_t low = unit_at(k);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          ++k;
          out.emit(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), from);
          continue;
        }
      }
      out.emit(kReplacement, from);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out.emit(kReplacement, from);
    } else {
      out.emit(u, from);
    }
  }
  return out.finish(std::move(label), 2 + 2 * units);
}

char32_t four_byte_code_point(uint32_t pointer) {
  using namespace gb18030;
  if (pointer >= 189000 && pointer <= 1237575) return 0x10000 + (pointer - 189000);
  if (pointer >= kFourByteBmpPointers) return 0;
  const FourByteRange* end = kFourByteRanges + kFourByteRangeCount;
  const FourByteRange* it =
      std::upper_bound(kFourByteRanges, end, pointer, [](uint32_t q, const FourByteRange& r) { return q < r.pointer; });
  --it;
  if (it->code_point == 0) return 0;
  return it->code_point + (pointer - it->pointer);
}

// The pending bytes are always the ones just before i, so the character being read starts at
// `lead`, and an error that puts bytes back steps i back.
MappedText gb18030_mapped(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  Builder out(n + n / 2);
  bool error = false;
  auto replace = [&](size_t from) {
    error = true;
    out.emit(kReplacement, from);
  };
  unsigned first = 0, second = 0, third = 0;
  size_t lead = 0, i = 0;
  while (i < n) {
    const unsigned b = p[i];
    if (third != 0) {
      if (b < 0x30 || b > 0x39) {
        first = second = third = 0;
        i -= 2;
        replace(lead);
        continue;
      }
      const uint32_t pointer =
          (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) + (third - 0x81) * 10 + (b - 0x30);
      first = second = third = 0;
      ++i;
      const char32_t cp = four_byte_code_point(pointer);
      if (cp == 0) {
        replace(lead);
      } else {
        out.emit(cp, lead);
      }
      continue;
    }
    if (second != 0) {
      if (b >= 0x81 && b <= 0xFE) {
        third = b;
        ++i;
        continue;
      }
      first = second = 0;
      i -= 1;
      replace(lead);
      continue;
    }
    if (first != 0) {
      if (b >= 0x30 && b <= 0x39) {
        second = b;
        ++i;
        continue;
      }
      const unsigned lead_byte = first;
      first = 0;
      char32_t cp = 0;
      if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE)) {
        const unsigned offset = b < 0x7F ? 0x40 : 0x41;
        cp = gb18030::kTwoByteIndex[(lead_byte - 0x81) * 190 + (b - offset)];
      }
      if (cp != 0) {
        out.emit(cp, lead);
        ++i;
        continue;
      }
      if (b >= 0x80) ++i;  // an ASCII byte is read again
      replace(lead);
      continue;
    }
    lead = i;
    ++i;
    if (b < 0x80) {
      out.emit(b, lead);
    } else if (b == 0x80) {
      out.emit(0x20AC, lead);
    } else if (b <= 0xFE) {
      first = b;
    } else {
      replace(lead);
    }
  }
  if (first != 0 || second != 0 || third != 0) replace(lead);
  return out.finish(error ? "GBK (含无法识别字符)" : "GBK/GB18030", n);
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
