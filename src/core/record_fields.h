// One list of keys per record, read by both directions of its JSON form, so a key is spelled once.
#pragma once

#include <tuple>
#include <utility>

#include "core/decode.h"
#include "core/json.h"
#include "core/result.h"

namespace lintora::inline core {

// One key of a record and the member that holds it.
template <class R, class T>
struct Field {
  const char* key;
  T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(const char* key, T R::*member) {
  return {key, member};
}

// A member's JSON form: a record or list of records through its to_json, anything else as it is.
template <class T>
Json field_json(const T& v) {
  if constexpr (requires { to_json(v); }) {
    return to_json(v);
  } else {
    return Json(v);
  }
}

// The record as a JSON object: every field under its key, in list order.
template <class R, class... F>
Json fields_to_json(const R& r, const std::tuple<F...>& fields) {
  Json j = Json::object();
  std::apply([&](const auto&... f) { ((j[f.key] = field_json(r.*f.member)), ...); }, fields);
  return j;
}

// Reads every field of the list (all required) in list order; the first failure's message.
template <class R, class... F>
Result<R> fields_from_json(const Json& v, const std::string& name, const std::tuple<F...>& fields) {
  if (!v.is_object()) return invalid_type(v, "struct " + name);
  R r;
  Status status = Unit{};
  std::apply([&](const auto&... f) { (void)((status = decode_field(v, f.key, r.*f.member)).ok() && ...); }, fields);
  if (!status.ok()) return std::move(status).take_error();
  return r;
}

}  // namespace lintora::inline core
