// Number formats shared by the reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lintora::inline core {

// hours ":" minutes ":" seconds "," milliseconds, zero-padded to 2 (milliseconds 3) digits;
// hours are not limited to two digits. 3723004 gives "01:02:03,004"; WebVTT passes '.' as separator.
std::string format_time_stamp(uint64_t ms, char separator = ',');

// Fixed-point with `decimals` digits, rounded on the exact binary value, ties to even
// (0.125 gives "0.12", 0.675 gives "0.68").
std::string format_fixed(double value, int decimals);

// Appends one CSV cell, always quoted, quotes doubled. A value a spreadsheet would run as a formula
// (starting with =, +, -, @, tab or carriage return) gets a leading apostrophe, shown as text.
// Every CSV the program writes goes through here.
void append_csv_cell(std::string& out, std::string_view value);

}  // namespace lintora::inline core
