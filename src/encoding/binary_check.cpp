// looks_binary: signatures, NUL bytes, control characters and undecodable sequences.
#include "encoding/binary_check.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "encoding/decode_text.h"

namespace lintora::inline encoding {

namespace {

constexpr size_t kSample = 64 * 1024;
constexpr size_t kMinShareSample = 64;

// Leading bytes of common non-text files. Short signatures that a text could begin with ("BM", "MZ"
// followed by letters) are left out or made longer.
constexpr std::string_view kSignatures[] = {
    std::string_view("\x89PNG\r\n\x1a\n", 8),       // PNG
    std::string_view("\xff\xd8\xff", 3),            // JPEG
    "GIF87a", "GIF89a",                             // GIF
    std::string_view("PK\x03\x04", 4),              // ZIP (and every Office container)
    std::string_view("PK\x05\x06", 4),              // empty ZIP
    "%PDF-",                                        // PDF
    std::string_view("\x7f" "ELF", 4),              // ELF program
    std::string_view("MZ\x90\x00", 4),              // Windows program
    std::string_view("\x1f\x8b", 2),                // gzip
    std::string_view("7z\xbc\xaf\x27\x1c", 6),      // 7-Zip
    "Rar!",                                         // RAR
    "OggS",                                         // Ogg
    "fLaC",                                         // FLAC
    "ID3",                                          // MP3 with tags
    std::string_view("\xca\xfe\xba\xbe", 4),        // Mach-O fat / Java class
    std::string_view("\xcf\xfa\xed\xfe", 4),        // Mach-O
    std::string_view("SQLite format 3\0", 16),      // SQLite
    std::string_view("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8),  // old Office documents
};

bool has_signature(std::string_view bytes) {
  for (std::string_view sig : kSignatures) {
    if (bytes.substr(0, sig.size()) == sig) return true;
  }
  // RIFF containers (WAV, AVI, WebP) and ISO media (MP4, MOV, HEIC) name their kind after a size.
  if (bytes.substr(0, 4) == "RIFF" && bytes.size() >= 12) return true;
  if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") return true;
  return false;
}

size_t count_replacements(std::string_view utf8) {
  size_t n = 0;
  for (size_t at = utf8.find("\xef\xbf\xbd"); at != std::string_view::npos; at = utf8.find("\xef\xbf\xbd", at + 3)) ++n;
  return n;
}

size_t count_chars(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(),
                                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

bool looks_binary(std::string_view bytes) {
  if (bytes.empty()) return false;
  if (bytes.substr(0, 2) == "\xff\xfe" || bytes.substr(0, 2) == "\xfe\xff") return false;  // UTF-16 text
  if (has_signature(bytes)) return true;
  std::string_view sample = bytes.substr(0, kSample);
  if (sample.find('\0') != std::string_view::npos) return true;
  size_t controls = 0;
  for (char c : sample) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1b) ++controls;
    if (b == 0x7f) ++controls;
  }
  // A share says little about a few bytes: a tiny file is judged by signature and NUL bytes only.
  if (sample.size() < kMinShareSample) return false;
  if (controls * 20 > sample.size()) return true;  // more than one byte in twenty
  // Undecodable sequences under the better of the two readings the importers use (UTF-8, else
  // GB18030), so a UTF-8 text with one stray byte stays text; a cut at the sample's end costs at most one.
  const size_t own = count_replacements(sample);
  size_t best_bad = 0;
  size_t best_chars = 0;
  bool first = true;
  bool had_error = false;
  for (const std::string& text : {decode_utf8_lenient(sample), decode_gb18030(sample, &had_error)}) {
    const size_t bad = count_replacements(text);
    const size_t extra = bad > own ? bad - own : 0;
    if (first || extra < best_bad) {
      best_bad = extra;
      best_chars = count_chars(text);
    }
    first = false;
  }
  return best_bad > 4 && best_bad * 50 > best_chars;  // more than one character in fifty
}

}  // namespace lintora::inline encoding
