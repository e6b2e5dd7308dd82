// Decoder error texts and scalar decoders.
#include "core/decode.h"

#include <cmath>
#include <limits>

namespace lintora::inline core {

std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      // The string is shown with JSON quoting; the replace handler substitutes invalid UTF-8
      // instead of throwing, so an error text can always be built.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error invalid_type(const Json& v, const std::string& expected) {
  return fail("invalid type: " + describe_json_value(v) + ", expected " + expected);
}

Error invalid_value(const Json& v, const std::string& expected) {
  return fail("invalid value: " + describe_json_value(v) + ", expected " + expected);
}

namespace {

// Integer decoding shared by the unsigned widths: floats are a type error,
// negative or too large values an invalid value.
template <class U>
Result<U> decode_unsigned(const Json& v, const char* name) {
  // Unsigned is tested first because is_number_integer also holds for unsigned values, as the
  // explicit exclusion in Decode<int64_t> shows.
  if (v.is_number_unsigned()) {
    uint64_t x = v.get<uint64_t>();
    // For example, 5000000000 decoded as u32 exceeds the maximum and gives "invalid value: integer
    // `5000000000`, expected u32".
    if (x > std::numeric_limits<U>::max()) return invalid_value(v, name);
    return static_cast<U>(x);
  }
  if (v.is_number_integer()) {
    int64_t x = v.get<int64_t>();
    // The x < 0 test comes first, so the cast to uint64_t never wraps a negative; -1 gives an
    // invalid value, not a type error.
    if (x < 0 || static_cast<uint64_t>(x) > std::numeric_limits<U>::max()) return invalid_value(v, name);
    return static_cast<U>(x);
  }
  // Floats are a type error even when whole, so 3.0 is rejected as a u32.
  return invalid_type(v, name);
}

}  // namespace

Result<bool> Decode<bool>::from(const Json& v) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

Result<uint32_t> Decode<uint32_t>::from(const Json& v) { return decode_unsigned<uint32_t>(v, "u32"); }

Result<uint64_t> Decode<uint64_t>::from(const Json& v) { return decode_unsigned<uint64_t>(v, "u64"); }

Result<int64_t> Decode<int64_t>::from(const Json& v) {
  // Integers stored as signed pass straight through.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t x = v.get<uint64_t>();
    // Unsigned values above 2^63-1 cannot fit in int64_t and are an invalid value.
    if (x > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return invalid_value(v, "i64");
    return static_cast<int64_t>(x);
  }
  return invalid_type(v, "i64");
}

Result<double> Decode<double>::from(const Json& v) {
  if (v.is_number_float()) return v.get<double>();
  // Integers are accepted as doubles; magnitudes above 2^53 may be rounded by the conversion.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<int64_t>());
  return invalid_type(v, "f64");
}

Result<std::string> Decode<std::string>::from(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

}  // namespace lintora::inline core
