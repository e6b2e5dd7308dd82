// Strict decoding of JSON values into native types, with the JSON decoder's error texts.
//
// Texts follow the usual decoder wording: "invalid type: string \"a\", expected u32",
// "invalid value: integer `-1`, expected u32", "missing field `index`".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace lintora::inline core {

// Decode<T>::from(value) turns a JSON value into T or an error text.
template <class T>
struct Decode;

template <>
struct Decode<bool> {
  static Result<bool> from(const Json& v);
};
template <>
struct Decode<uint32_t> {
  static Result<uint32_t> from(const Json& v);
};
template <>
struct Decode<uint64_t> {
  static Result<uint64_t> from(const Json& v);
};
template <>
struct Decode<int64_t> {
  static Result<int64_t> from(const Json& v);
};
template <>
struct Decode<double> {
  static Result<double> from(const Json& v);
};
template <>
struct Decode<std::string> {
  static Result<std::string> from(const Json& v);
};
template <>
struct Decode<Json> {
  static Result<Json> from(const Json& v) { return v; }
};

// "string \"abc\"", "integer `-1`", "map", ...: how the decoder names an unexpected value.
std::string describe_json_value(const Json& v);
Error invalid_type(const Json& v, const std::string& expected);
Error invalid_value(const Json& v, const std::string& expected);

template <class T>
struct Decode<std::optional<T>> {
  static Result<std::optional<T>> from(const Json& v) {
    if (v.is_null()) return std::optional<T>{};
    auto r = Decode<T>::from(v);
    if (!r.ok()) return std::move(r).take_error();
    return std::optional<T>(std::move(r).value());
  }
};

template <class T>
struct Decode<std::vector<T>> {
  static Result<std::vector<T>> from(const Json& v) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& item : v) {
      auto r = Decode<T>::from(item);
      if (!r.ok()) return std::move(r).take_error();
      out.push_back(std::move(r).value());
    }
    return out;
  }
};

// Reads one required field of a record object into `out`.
template <class T>
Result<Unit> decode_field(const Json& obj, const char* key, T& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return fail(std::string("missing field `") + key + "`");
  auto r = Decode<T>::from(*it);
  if (!r.ok()) return std::move(r).take_error();
  out = std::move(r).value();
  return Unit{};
}

// Reads one optional field: absent or null leaves nullopt.
template <class T>
Result<Unit> decode_optional_field(const Json& obj, const char* key, std::optional<T>& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    out.reset();
    return Unit{};
  }
  auto r = Decode<T>::from(*it);
  if (!r.ok()) return std::move(r).take_error();
  out = std::move(r).value();
  return Unit{};
}

// Checks that a record arrives as an object; `name` is the record's type name.
inline Result<Unit> expect_object(const Json& v, const std::string& name) {
  if (!v.is_object()) return invalid_type(v, "struct " + name);
  return Unit{};
}

}  // namespace lintora::inline core

// Inside a Decode<T>::from: decode a field or return its error.
#define LINTORA_FIELD(obj, key, dest)                               \
  do {                                                              \
    auto field_result_ = ::lintora::decode_field((obj), (key), (dest)); \
    if (!field_result_.ok()) return std::move(field_result_).take_error(); \
  } while (0)
#define LINTORA_OPT_FIELD(obj, key, dest)                                    \
  do {                                                                       \
    auto field_result_ = ::lintora::decode_optional_field((obj), (key), (dest)); \
    if (!field_result_.ok()) return std::move(field_result_).take_error();   \
  } while (0)
