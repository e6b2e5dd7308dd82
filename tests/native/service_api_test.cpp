// Service protocol rules without a network: form encoding, version order, envelope, UpdateInfo.
#include <gtest/gtest.h>

#include "network/service_api.h"

namespace lintora {
namespace {

// form_encode joins the pairs in the order given, '=' inside each pair and '&' between pairs, with
// no leading or trailing separator; an empty value still keeps its '=', as "contact=" shows.
TEST(FormEncode, FollowsUrlencodedRules) {
  EXPECT_EQ(form_encode({{"action", "tool_detail"}, {"key", "KV_lintora"}}), "action=tool_detail&key=KV_lintora");
  // space is '+', reserved and non-ASCII bytes are %XX in upper case, *-._ stay
  EXPECT_EQ(form_encode({{"content", "a b&c=d+e/f?*-._~"}, {"contact", ""}}),
            "content=a+b%26c%3Dd%2Be%2Ff%3F*-._%7E&contact=");
  // Non-ASCII text is encoded byte by byte from its UTF-8 form, so the two characters come out as
  // six upper-case %XX triples.
  EXPECT_EQ(form_encode({{"title", "反馈"}}), "title=%E5%8F%8D%E9%A6%88");
  // CR and LF are percent-encoded like any other reserved byte, so a line break reaches the server
  // intact as %0D%0A.
  EXPECT_EQ(form_encode({{"k", "line1\r\nline2"}}), "k=line1%0D%0Aline2");
}

// is_newer_version is true only when latest is strictly greater, compared piece by piece as
// numbers; for example "0.10.0" against "0.9.1" compares 10 with 9 at the second position and is
// newer, though as text it would sort first.
TEST(Version, NumericComparison) {
  struct Case {
    const char* latest;
    const char* current;
    bool newer;
  };
  // Equal or zero-padded versions must give false, so only a real increase is reported as an
  // update; the empty string and "0.0.0" are never newer.
  const Case cases[] = {
      {"0.9.1", "0.9.1", false},
      {"0.9.1.0", "0.9.1", false},   // a missing position counts as 0
      {"0.9.1.1", "0.9.1", true},
      {"0.10.0", "0.9.1", true},     // numbers, not text
      {"0.9.0", "0.9.1", false},
      {"1.0", "0.9.1", true},
      {"v1.0", "0.9.1", false},      // "v1" is skipped: the list is [0]
      {"1.0-beta.2", "0.9.1", true}, // pieces [2]: 2 > 0
      {"0.0.0", "0.9.1", false},
      {"", "0.9.1", false},
      {"0.09.1", "0.9.1", false},    // leading zeros do not matter
      {"0.9.100000000000000000000001", "0.9.1", true},  // longer than 64 bits
      {"1..2", "1.0.2", true},       // the empty piece is skipped: [1,2] vs [1,0,2]: 2 > 0
  };
  for (const auto& c : cases) {
    // Each case is named by its pair so that a failure inside the loop points to the exact input.
    SCOPED_TRACE(std::string(c.latest) + " vs " + c.current);
    EXPECT_EQ(is_newer_version(c.latest, c.current), c.newer);
  }
}

// Known codes get their reason phrase after the number; a code without a known phrase, such as
// 599, comes back as the bare number.
TEST(HttpStatus, CodeAndReason) {
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  EXPECT_EQ(http_status_text(500), "500 Internal Server Error");
  EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
  EXPECT_EQ(http_status_text(599), "599");
}

// Builds an outcome in which the server answered and the whole body arrived; tests then change
// single fields to model failures, as cut does.
HttpOutcome answered(const std::string& body, long status = 200) {
  HttpOutcome o;
  o.responded = o.complete = true;
  o.status = status;
  o.body = body;
  return o;
}

// read_api_response succeeds only when "ok" is the JSON boolean true, and the HTTP status is not
// looked at, as the 404 case shows; on failure the message is the body's "msg" when it is a
// string, otherwise the fallback given as the second argument.
TEST(Envelope, OnlyOkTrueSucceeds) {
  struct Case {
    const char* name;
    HttpOutcome outcome;
    const char* expected;  // the failure message, or nullptr for success
  };
  // A default outcome with only an error set is a request that got no answer, and its message gets
  // the network-error prefix.
  HttpOutcome no_response;
  no_response.error = "Could not connect";
  // The server answered but the transfer stopped mid-body, so the expected message is the
  // parse-failure prefix followed by the transport error, not a JSON syntax error.
  HttpOutcome cut = answered("{\"ok\":tr");
  cut.complete = false;
  cut.error = "transfer closed with 10 bytes remaining to read";
  const Case cases[] = {
      {"ok", answered(R"({"ok":true,"x":1})"), nullptr},
      {"status ignored", answered(R"({"ok":true})", 404), nullptr},
      {"no response", no_response, "网络异常：Could not connect"},
      {"cut body", cut, "响应解析失败：transfer closed with 10 bytes remaining to read"},
      {"false with msg", answered(R"({"ok":false,"msg":"维护中"})"), "维护中"},
      {"false without msg", answered(R"({"ok":false})"), "默认"},
      {"msg not a string", answered(R"({"ok":false,"msg":3})"), "默认"},
      {"ok a string", answered(R"({"ok":"true","msg":"m"})"), "m"},
      {"ok 1", answered(R"({"ok":1})"), "默认"},
      {"ok missing", answered(R"({"msg":"m"})"), "m"},
      {"array body", answered(R"([{"ok":true}])"), "默认"},
      {"ok true but msg too", answered(R"({"ok":true,"msg":"fine"})"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_api_response(c.outcome, "默认");
    if (c.expected == nullptr) {
      ASSERT_TRUE(r.ok()) << r.error();
      // On success the parsed body itself comes back, and dumping it must reproduce the raw text,
      // which holds only while the JSON type keeps keys in the order received.
      EXPECT_EQ(dump_json(*r), c.outcome.body);  // unchanged, key order kept
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.expected);
    }
  }
}

// A body that is not JSON fails with the parse-failure prefix plus the parser's own description,
// with the "[json.exception" tag of the exception text taken out.
TEST(Envelope, BodyThatIsNotJsonNamesTheParseError) {
  auto r = read_api_response(answered("<html>"), "默认");
  ASSERT_FALSE(r.ok());
  // rfind starting at position 0 can only match at the start, so this is a starts-with check.
  EXPECT_EQ(r.error().rfind("响应解析失败：", 0), 0u) << r.error();
  EXPECT_NE(r.error().find("syntax error"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
}

// When "tool" is missing, null or not an object, update_info fills defaults: latest "0.0.0", empty
// build_no and stage, no update and an empty changelog, while current_version and url are copied
// from the arguments.
TEST(UpdateInfo, DefaultsWithoutTool) {
  for (const char* response : {R"({"ok":true})", R"({"ok":true,"tool":null})", R"({"ok":true,"tool":"x"})"}) {
    SCOPED_TRACE(response);
    EXPECT_EQ(dump_json(update_info(Json::parse(response), "0.9.1", "https://h/download/KV_lintora/lintora.exe")),
              R"({"name":"KORAVEX 工具","current_version":"0.9.1","latest_version":"0.0.0","build_no":"","stage":"",)"
              R"("has_update":false,"changelog":[],"url":"https://h/download/KV_lintora/lintora.exe"})");
  }
}

// Non-string fields such as the numeric name and build_no fall back to defaults instead of being
// converted; changelog entries are rebuilt in a fixed key order with unknown keys dropped;
// has_update follows is_newer_version("0.10.0", "0.9.1").
TEST(UpdateInfo, TakesOnlyStringsAndKeepsKeyOrder) {
  Json response = Json::parse(R"({"ok":true,"tool":{"stage":"beta","version":"0.10.0","name":7,"build_no":12,
    "changelog":[{"items":["a"],"title":"t","date":"d","version":"0.10.0","x":1}]}})");
  EXPECT_EQ(dump_json(update_info(response, "0.9.1", "U")),
            R"({"name":"KORAVEX 工具","current_version":"0.9.1","latest_version":"0.10.0","build_no":"",)"
            R"("stage":"beta","has_update":true,"changelog":[{"version":"0.10.0","date":"d","title":"t","items":["a"]}],)"
            R"("url":"U"})");
}

// changelog_entry needs an object with a string version; date and title must be strings or null,
// items null or an array of strings, and absent fields become null; any type mismatch drops the
// whole entry instead of keeping part of it.
TEST(Changelog, DropsEntriesThatDoNotConvert) {
  struct Case {
    const char* name;
    const char* element;
    const char* expected;  // nullptr: dropped
  };
  const Case cases[] = {
      {"full", R"({"version":"1","date":"d","title":"t","items":["a","b"]})",
       R"({"version":"1","date":"d","title":"t","items":["a","b"]})"},
      {"only version", R"({"version":"1"})", R"({"version":"1","date":null,"title":null,"items":null})"},
      {"nulls", R"({"version":"1","date":null,"title":null,"items":null})",
       R"({"version":"1","date":null,"title":null,"items":null})"},
      {"empty items", R"({"version":"1","items":[]})", R"({"version":"1","date":null,"title":null,"items":[]})"},
      {"no version", R"({"date":"d"})", nullptr},
      {"version a number", R"({"version":1})", nullptr},
      {"date a number", R"({"version":"1","date":20261201})", nullptr},
      {"title an object", R"({"version":"1","title":{}})", nullptr},
      {"items a string", R"({"version":"1","items":"a"})", nullptr},
      {"item a number", R"({"version":"1","items":["a",2]})", nullptr},
      {"not an object", R"("1.0")", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = changelog_entry(Json::parse(c.element));
    if (c.expected == nullptr) {
      EXPECT_FALSE(entry.has_value());
    } else {
      ASSERT_TRUE(entry.has_value());
      EXPECT_EQ(dump_json(*entry), c.expected);
    }
  }
}

}  // namespace
}  // namespace lintora
