// The page's review rules that lintora-check needs natively: the word pass with its presets, the
// applied-set rules, and the dictionary CSV. Pure functions over JSON records; no files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/table.h"

namespace lintora::inline check {

using WordPair = std::pair<std::string, std::string>;  // wrong word, right word

// Decodes one UTF-8 character at `at` and sets `len`; invalid bytes count as one character each.
char32_t decode_at(const std::string& s, size_t at, size_t& len);

// The pairs of a rule preset in table order; an unknown name counts as "通用" (none).
const std::vector<WordPair>& preset_pairs(const std::string& preset);
// The preset names, "通用" first.
std::vector<std::string> preset_names();

// Known wrong words in matched subtitles corrected where the source text holds the right word:
// appends a "replace" difference and replaces the first occurrence in corrected_text. Preset pairs
// come first (hint 预设易错词), then the dictionary (自定义易错词). Changes `results` in place;
// returns the number of results changed.
int word_pass(Json& results, const Json& subtitles, const std::string& preset, const std::vector<WordPair>& dict);

enum class ApplyMode { kHigh, kAll, kNone };

// Whether a result is applied by default: matched, confidence at least 0.8, at least one difference.
bool default_applied(const Json& result);
// The applied results' list positions (from 0; numbers may repeat when files were joined): kHigh
// the default rule, kAll every matched result with differences, kNone nothing. In result order.
std::vector<uint32_t> select_applied(const Json& results, ApplyMode mode);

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

}  // namespace lintora::inline check
