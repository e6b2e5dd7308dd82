// Writing a subtitle list as SRT, WebVTT, ASS or SSA text (UTF-8, line feeds).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace lintora::inline srt {

// SubRip blocks; an index of 0 is written as the entry's position from 1.
std::string write_srt(const std::vector<Subtitle>& subtitles);
// "WEBVTT", a blank line, then SRT-shaped blocks with "." before the milliseconds.
std::string write_vtt(const std::vector<Subtitle>& subtitles);
// A fixed script header and one Dialogue line per entry; SSA has script type v4.00 and no styles.
std::string write_ass(const std::vector<Subtitle>& subtitles, bool ssa);
// The writer for an imported format label: "ASS", "SSA", "VTT", anything else SRT.
std::string write_subtitles(const std::vector<Subtitle>& subtitles, std::string_view format);

}  // namespace lintora::inline srt
