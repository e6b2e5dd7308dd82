// The word dictionary as a CSV file (header 错误写法,正确写法): reading with the rules for malformed
// pairs and the 500-entry bound, and writing. Pure functions over text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/result.h"
#include "review/passes.h"

namespace lintora::inline review {

// Why a line of a dictionary CSV was not taken.
enum class SkipReason { kColumns, kEmpty, kLimit };
const char* skip_reason_name(SkipReason reason);  // "columns", "empty", "limit"

struct SkippedLine {
  size_t line;  // 1-based line of the file where the record starts
  SkipReason reason;
};

struct DictCsv {
  std::vector<WordPair> pairs;  // at most 500, in file order (the first row is the newest entry)
  std::vector<SkippedLine> skipped;
};

inline constexpr size_t kDictMax = 500;
inline constexpr const char* kDictHeader = "错误写法,正确写法";

// Reads a dictionary CSV: optional UTF-8 byte-order mark, the header 错误写法,正确写法, then one
// pair per record (quoted fields as in RFC 4180, any line end). Fields are trimmed of white space;
// a record without exactly two fields, or with an empty side, is skipped; blank lines are ignored;
// records beyond 500 pairs are skipped. Fails only when the header is missing:
// "第 1 行应为表头「错误写法,正确写法」".
Result<DictCsv> parse_dict_csv(const std::string& text);

// The CSV text of a dictionary: byte-order mark, header, one record per pair, CR LF line ends;
// fields quoted only when they hold a comma, a quote or a line break.
std::string format_dict_csv(const std::vector<WordPair>& pairs);

// One line naming what was skipped, in Chinese ("已跳过 2 行：第 3 行（列数不是 2）、…"),
// or in English when `english`; empty when nothing was skipped.
std::string skipped_message(const std::vector<SkippedLine>& skipped, bool english);

}  // namespace lintora::inline review
