// The review rules as commands: kv_run_review (alignment and preparation in one call),
// kv_review_prepare (preparation of results at hand), kv_review_lists (groups, unplaced subtitles,
// unread passages and the CSV report's extra rows), kv_dict_csv_parse, kv_dict_csv_format and
// kv_report_html.
#pragma once

#include <string>

#include "core/command_table.h"
#include "review/prepare.h"

namespace lintora::inline review {

// The answer of kv_review_prepare as JSON text: {results, applied, counts: {applied, matched, diff},
// groups: [{key, from, to, rows}], unplaced: [{k, index, text}], unread: [{para, start, text, near, line}]}.
void write_json(std::string& out, const Prepared& p);
Json to_json(const Prepared& p);

// Reads a dictionary argument: an array of [wrong, right] pairs (other entries are ignored).
std::vector<WordPair> dict_of(const Json& value);

void register_review_commands(CommandTable& table);

}  // namespace lintora::inline review
