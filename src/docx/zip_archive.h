// Small ZIP helpers over libzip: reading one entry of an in-memory archive with a size bound,
// and building an archive in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lintora::inline docx {

// Why reading an entry failed; `message` is libzip's text or our own reason.
struct ZipReadError {
  enum Kind { kNotZip, kNoEntry, kRead } kind;
  std::string message;
};

// The entry's bytes, or the failure. An entry that would inflate beyond `max_size` bytes
// (declared or actually read) fails with kRead instead of being held in memory.
struct ZipEntryRead {
  bool ok = false;
  std::string data;
  ZipReadError error{ZipReadError::kRead, {}};
};

// Reads the entry named exactly `name` (case-sensitive) from the archive bytes.
ZipEntryRead read_zip_entry(std::string_view archive, const std::string& name, uint64_t max_size);

struct ZipEntry {
  std::string name;
  std::string data;
};

// Builds an archive holding the entries in order, Deflate-compressed, every entry dated
// 1980-01-01 00:00:00, no comment, no ZIP64. The error is libzip's text.
Result<std::string> build_zip(const std::vector<ZipEntry>& entries);

}  // namespace lintora::inline docx
