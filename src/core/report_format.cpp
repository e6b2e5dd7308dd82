// Number formats shared by the reports.
#include "core/report_format.h"

#include <cinttypes>
#include <cstdio>

namespace lintora::inline core {

std::string format_time_stamp(uint64_t ms, char separator) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 "%c%03" PRIu64, ms / 3600000,
                ms % 3600000 / 60000, ms % 60000 / 1000, separator, ms % 1000);
  return buf;
}

std::string format_fixed(double value, int decimals) {
  // glibc's printf rounds the exact binary value in the current rounding mode (to nearest, ties to even).
  int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*f", decimals, value);
  return out;
}

void append_csv_cell(std::string& out, std::string_view value) {
  out += '"';
  if (!value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) out += '\'';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace lintora::inline core
