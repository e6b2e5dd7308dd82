// read_message_head: a SAX pass over the top level that ends at the key "args".
#include "shell/message_head.h"

#include "core/json.h"

namespace lintora::inline shell {

namespace {

// Tracks nesting depth so that only keys and values at the top level (depth 1) fill head. Values
// inside nested objects or arrays are passed over, because key_ changes only at depth 1 and every
// field check requires depth 1.
class HeadReader : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return value_done(); }
  bool boolean(bool v) override {
    if (depth_ == 1 && key_ == "timing") head.timing = v;
    if (depth_ == 1 && key_ == "take") head.take = v;
    return value_done();
  }
  bool number_integer(number_integer_t v) override {
    if (depth_ == 1 && key_ == "id") {
      head.id = v;
      has_id = true;
    }
    return value_done();
  }
  bool number_unsigned(number_unsigned_t v) override {
    // An unsigned id above INT64_MAX leaves has_id false, so the head is rejected.
    if (depth_ == 1 && key_ == "id" && v <= static_cast<number_unsigned_t>(INT64_MAX)) {
      head.id = static_cast<int64_t>(v);
      has_id = true;
    }
    return value_done();
  }
  bool number_float(number_float_t, const string_t&) override { return value_done(); }
  bool string(string_t& v) override {
    if (depth_ == 1 && key_ == "cmd") head.cmd = v;
    if (depth_ == 1 && key_ == "name") head.name = v;
    if (depth_ == 1 && key_ == "argsFile") head.args_file = v;
    return value_done();
  }
  bool binary(binary_t&) override { return value_done(); }
  // Nesting past 64 levels returns false, which ends the parse before "args" and so gives nullopt.
  bool start_object(std::size_t) override { return ++depth_ <= 64; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return ++depth_ <= 64; }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    if (depth_ == 1 && k == "args") {
      reached_args = true;
      // Returning false aborts sax_parse. This early stop is the normal way out, so the parser's
      // result is not what decides.
      return false;  // the head is complete; the arguments are read elsewhere
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  MessageHead head;
  bool has_id = false;
  bool reached_args = false;

 private:
  bool value_done() { return true; }
  int depth_ = 0;
  std::string key_;
};

}  // namespace

std::optional<MessageHead> read_message_head(std::string_view text) {
  // Only an object can hold the head: anything else is left to the whole reading.
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  HeadReader reader;
  // The return value is ignored because stopping at "args" counts as a failure to the parser. What
  // matters is read from the reader's fields.
  Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, false);
  // Keys must come before "args": {"cmd":"x","args":[],"id":1} gives nullopt because "id" is never
  // reached. A repeated key keeps its last value.
  if (!reader.reached_args || !reader.has_id || reader.head.cmd.empty()) return std::nullopt;
  return reader.head;
}

}  // namespace lintora::inline shell
