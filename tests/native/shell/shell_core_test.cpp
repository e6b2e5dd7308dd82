// The shell's display-free parts: page addresses, the embedded page, dialog options, the set-up step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "shell/dialog_options.h"
#include "shell/drop_paths.h"
#include "shell/message_parts.h"
#include "encoding/path_text.h"
#include "shell/page_assets.h"
#include "shell/setup_step.h"
#include "shell/shell_config.h"
#include "shell/worker_pool.h"

namespace lintora::shell {
namespace {

namespace fs = std::filesystem;

TEST(AssetPathOfUri, MapsOnlyTheAppsOwnPages) {
  struct Case {
    const char* name;
    const char* uri;
    const char* expected;
  } cases[] = {
      {"index", "lintora://app/index.html", "/index.html"},
      {"root means index", "lintora://app/", "/index.html"},
      {"nested module", "lintora://app/js/workflow/util.js", "/js/workflow/util.js"},
      {"query and fragment ignored", "lintora://app/main.js?v=2#x", "/main.js"},
      // other hosts, schemes and the bare host are not the app's pages
      {"other host", "lintora://evil/index.html", ""},
      {"web page", "https://app/index.html", ""},
      {"file", "file:///etc/passwd", ""},
      {"bare host", "lintora://app", ""},
      // dot segments and escapes never name an embedded file
      {"dot segment", "lintora://app/../etc/passwd", ""},
      {"hidden dot segment", "lintora://app/js/./util.js", ""},
      {"escaped", "lintora://app/%2e%2e/x", ""},
      {"backslash", "lintora://app/js\\util.js", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(asset_path_of_uri(c.uri), c.expected);
    EXPECT_EQ(is_app_uri(c.uri), std::string(c.expected) != "");
  }
}

// Every file under page/ is served, with the MIME type its kind needs (modules: text/javascript).
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names a page module exports (`export function|async function|class|const NAME` at a line's start).
std::set<std::string> exported_names(const std::string& text) {
  static const std::regex decl(R"re(\nexport (?:async )?(?:function\*?|class|const) +([A-Za-z_$][\w$]*))re");
  const std::string t = "\n" + text;
  std::set<std::string> names;
  for (std::sregex_iterator it(t.begin(), t.end(), decl), end; it != end; ++it) names.insert((*it)[1].str());
  return names;
}

// The names a served module hands out from the joined page module, or nullopt when it is not such a module.
std::optional<std::set<std::string>> handed_out_names(std::string_view served) {
  static const std::regex facade(
      R"re(\nconst m = window\.__kvPage\.(__kv_[\w$]+);\nexport const \{ ([^}]*) \} = m;\n$)re");
  const std::string text(served);
  std::smatch m;
  if (!std::regex_search(text, m, facade)) return std::nullopt;
  std::set<std::string> names;
  const std::string list = m[2].str();
  static const std::regex name(R"re([A-Za-z_$][\w$]*)re");
  for (std::sregex_iterator it(list.begin(), list.end(), name), end; it != end; ++it) names.insert(it->str());
  return names;
}

// Every page file is served: as written, or (the modules the page imports) as a module that hands out the
// page's own instance of exactly the same names from the joined module; index.html is the one
// page file rewritten (next tests).
TEST(PageAssets, EveryPageFileIsEmbeddedWithItsType) {
  const fs::path page = fs::path(LINTORA_SOURCE_DIR) / "page";
  int files = 0;
  int handed_out = 0;
  for (const auto& entry : fs::recursive_directory_iterator(page)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (name[0] == '.' || name.ends_with(".in") || name.ends_with("~")) continue;
    const std::string path = "/" + fs::relative(entry.path(), page).generic_string();
    SCOPED_TRACE(path);
    const PageAsset* asset = find_page_asset(path);
    ASSERT_NE(asset, nullptr);
    const std::string bytes = file_text(entry.path());
    auto names = path.starts_with("/js/") ? handed_out_names(asset->data) : std::nullopt;
    if (names) {
      EXPECT_EQ(*names, exported_names(bytes));
      ++handed_out;
    } else if (path != "/index.html") {
      EXPECT_EQ(asset->data, bytes);
    }
    const std::string ext = entry.path().extension().string();
    if (ext == ".js") {
      EXPECT_EQ(asset->mime, "text/javascript");
    }
    if (ext == ".html") {
      EXPECT_EQ(asset->mime, "text/html");
    }
    if (ext == ".css") {
      EXPECT_EQ(asset->mime, "text/css");
    }
    ++files;
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(handed_out, 10);
  EXPECT_EQ(find_page_asset("/missing.js"), nullptr);
}

// The joined script runs every page module once, each inside its own function and all in strict
// mode, and hands each one's exports to the module served at its path before the entry runs.
TEST(PageAssets, JoinedScriptHoldsEveryModuleOnce) {
  const PageAsset* bundle = find_page_asset("/js/page.bundle.js");
  ASSERT_NE(bundle, nullptr);
  const std::string text(bundle->data);
  EXPECT_NE(text.find("\n(() => {\n'use strict';\n"), std::string::npos);
  const auto handed = text.find("\nObject.defineProperty(window, '__kvPage', { value: Object.freeze({ ");
  ASSERT_NE(handed, std::string::npos);
  EXPECT_LT(handed, text.find("\n// main.js\n"));
  for (const auto& asset : page_assets()) {
    if (!asset.path.starts_with("/js/") || asset.path == "/js/page.bundle.js" || asset.path == "/js/bridge/config.js") continue;
    SCOPED_TRACE(std::string(asset.path));
    std::string var = "__kv_js_" + std::string(asset.path.substr(4, asset.path.size() - 7));
    std::replace_if(var.begin(), var.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; }, '_');
    const std::string def = "\nconst " + var + " = (() => {\n";
    const auto at = text.find(def);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(def, at + 1), std::string::npos);
    // in the list handed out
    EXPECT_TRUE(text.find(" " + var + ",", handed) != std::string::npos ||
                text.find(" " + var + " }", handed) != std::string::npos);
  }
  // The entry comes last; no import or export is left inside.
  EXPECT_NE(text.find("\n// main.js\n"), std::string::npos);
  EXPECT_EQ(std::regex_search(text, std::regex("\nimport ")), false);
  EXPECT_EQ(std::regex_search(text, std::regex("\nexport ")), false);
}

// A module import or a markup reference that names no embedded file would leave the page dead
// in the window while every unit test passes.
TEST(PageAssets, EveryReferenceAndImportResolves) {
  const std::regex markup_ref(R"re((?:src|href)="([^":#?]+)")re");
  const std::regex import_ref(R"re((?:import|export)[^'"]*?from\s*['"](\.[^'"]+)['"]|import\s*\(\s*['"](\.[^'"]+)['"]\s*\))re");
  for (const auto& asset : page_assets()) {
    const std::string text(asset.data);
    const std::string dir = std::string(asset.path.substr(0, asset.path.rfind('/') + 1));
    if (asset.mime == "text/html") {
      for (std::sregex_iterator it(text.begin(), text.end(), markup_ref), end; it != end; ++it) {
        SCOPED_TRACE(std::string(asset.path) + " -> " + (*it)[1].str());
        EXPECT_NE(find_page_asset(dir + (*it)[1].str()), nullptr);
      }
    }
    if (asset.mime == "text/javascript") {
      for (std::sregex_iterator it(text.begin(), text.end(), import_ref), end; it != end; ++it) {
        std::string ref = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        fs::path resolved = (fs::path(dir) / ref).lexically_normal();
        SCOPED_TRACE(std::string(asset.path) + " -> " + ref);
        EXPECT_NE(find_page_asset(resolved.generic_string()), nullptr);
      }
    }
  }
}

// The window's page: one style sheet (the page's sheets joined in their order), then the guard, and
// the joined script at the end of the body; no preloads, no inline script.
TEST(PageAssets, IndexLoadsStylesThenGuardThenMain) {
  const PageAsset* index = find_page_asset("/index.html");
  ASSERT_NE(index, nullptr);
  const std::string html(index->data);
  const auto pos = [&](const char* s) { return html.find(s); };
  ASSERT_NE(pos("href=\"page.css\""), std::string::npos);
  EXPECT_LT(pos("href=\"page.css\""), pos("src=\"security.js\""));
  EXPECT_LT(pos("src=\"security.js\""), pos("src=\"js/page.bundle.js\""));
  // a classic script, the last element of the body, so it runs once the markup is there
  EXPECT_NE(pos("\n<script src=\"js/page.bundle.js\"></script>\n</body>"), std::string::npos);
  EXPECT_EQ(pos("type=\"module\""), std::string::npos);
  EXPECT_EQ(pos("rel=\"stylesheet\" href=\"styles.css\""), std::string::npos);
  EXPECT_EQ(pos("modulepreload"), std::string::npos);
  // No inline script: every script element loads a file.
  EXPECT_EQ(std::regex_search(html, std::regex("<script(?![^>]*\\bsrc=)[^>]*>")), false);

  // The written page in the same order, and the rest of its markup unchanged.
  const std::string source = file_text(fs::path(LINTORA_SOURCE_DIR) / "page" / "index.html");
  const auto at = [&](const char* s) { return source.find(s); };
  ASSERT_NE(at("href=\"styles.css\""), std::string::npos);
  EXPECT_LT(at("href=\"styles.css\""), at("href=\"review.css\""));
  EXPECT_LT(at("href=\"review.css\""), at("href=\"dialogs.css\""));
  EXPECT_LT(at("src=\"security.js\""), at("src=\"main.js\""));
  EXPECT_NE(at("<script type=\"module\" src=\"main.js\"></script>"), std::string::npos);
  std::string body = source.substr(source.find("<body>"));
  body.insert(body.rfind("</body>"), "<script src=\"js/page.bundle.js\"></script>\n");
  EXPECT_EQ(html.substr(html.find("<body>")), body);

  const PageAsset* css = find_page_asset("/page.css");
  ASSERT_NE(css, nullptr);
  const std::string joined(css->data);
  size_t last = 0;
  for (const char* sheet : {"styles.css", "review.css", "dialogs.css", "reviewtools.css"}) {
    SCOPED_TRACE(sheet);
    const auto found = joined.find(file_text(fs::path(LINTORA_SOURCE_DIR) / "page" / sheet));
    ASSERT_NE(found, std::string::npos);
    EXPECT_GE(found, last);
    last = found;
  }
}

TEST(DialogOptions, OpenOptionsAreReadLeniently) {
  const Json options = Json::parse(R"({
    "multiple": true, "directory": "yes",
    "filters": [{"name": ".SRT", "extensions": ["srt", ".ASS", 3, ""]}, {"name": "none", "extensions": []}, 7],
    "defaultPath": "/tmp"})");
  OpenDialogOptions o = open_options_from_json(options);
  EXPECT_TRUE(o.multiple);
  EXPECT_FALSE(o.directory);  // not a boolean
  ASSERT_EQ(o.filters.size(), 1u);  // a filter without extensions is dropped
  EXPECT_EQ(o.filters[0].name, ".SRT");
  EXPECT_THAT(o.filters[0].extensions, ::testing::ElementsAre("srt", "ASS"));
  EXPECT_EQ(o.default_path, "/tmp");
  EXPECT_FALSE(open_options_from_json(Json()).multiple);
}

TEST(DialogOptions, SaveOptionsKeepDefaultNameAndFilters) {
  SaveDialogOptions o = save_options_from_json(
      Json::parse(R"({"defaultPath": "字幕_已校对.srt", "filters": [{"name": "字幕文件", "extensions": ["srt"]}]})"));
  EXPECT_EQ(o.default_path, "字幕_已校对.srt");
  ASSERT_EQ(o.filters.size(), 1u);
  EXPECT_EQ(o.filters[0].name, "字幕文件");
}

TEST(DialogOptions, AnswerShapes) {
  EXPECT_TRUE(open_dialog_answer({}, false).is_null());
  EXPECT_TRUE(open_dialog_answer({}, true).is_null());
  EXPECT_EQ(open_dialog_answer({"/a.srt"}, false), Json("/a.srt"));
  EXPECT_EQ(open_dialog_answer({"/a.srt"}, true), Json::parse(R"(["/a.srt"])"));
  EXPECT_EQ(open_dialog_answer({"/a", "/b"}, true), Json::parse(R"(["/a", "/b"])"));
}

TEST(DialogOptions, PatternsMatchBothCases) {
  EXPECT_THAT(filter_patterns(DialogFilter{"", {"srt", "MD", "*"}}),
              ::testing::ElementsAre("*.srt", "*.SRT", "*.md", "*.MD", "*"));
}

TEST(MessageParts, AMessageNotInPartsIsWholeAsItIs) {
  MessageParts parts;
  for (std::string text : {std::string(R"({"id":1,"cmd":"invoke"})"), std::string(), std::string("partial"),
                           std::string("part x 0\n{}"), std::string("last 3\n{}")}) {
    EXPECT_EQ(parts.add(text), std::optional<std::string>(text)) << text;
  }
  EXPECT_EQ(parts.open(), 0u);
}

TEST(MessageParts, PartsAreJoinedInOrderAndMessagesInterleave) {
  MessageParts parts;
  EXPECT_EQ(parts.add("part 7 0\n{\"id\":7,"), std::nullopt);
  EXPECT_EQ(parts.add("part 8 0\n{\"id\":8"), std::nullopt);
  // another call posted while the long one is still in parts goes through at once
  EXPECT_EQ(parts.add(R"({"id":9})"), std::optional<std::string>(R"({"id":9})"));
  EXPECT_EQ(parts.add("part 7 1\n\"cmd\":\n\"x\""), std::nullopt);
  EXPECT_EQ(parts.open(), 2u);
  EXPECT_EQ(parts.add("last 7 2\n}"), std::optional<std::string>("{\"id\":7,\"cmd\":\n\"x\"}"));
  EXPECT_EQ(parts.add("last 8 1\n}"), std::optional<std::string>("{\"id\":8}"));
  EXPECT_EQ(parts.open(), 0u);
  // one part only
  EXPECT_EQ(parts.add("last 2 0\n{}"), std::optional<std::string>("{}"));
}

TEST(MessageParts, APartOutOfOrderFailsItsMessageAndPartZeroStartsAfresh) {
  MessageParts parts;
  EXPECT_EQ(parts.add("part 4 0\nab"), std::nullopt);
  EXPECT_EQ(parts.add("part 4 2\ncd"), std::nullopt);  // part 1 lost: the message is dropped
  EXPECT_EQ(parts.open(), 0u);
  EXPECT_EQ(parts.add("last 4 3\nef"), std::optional<std::string>(std::string()));
  // a page loaded again numbers its calls from 1: what a message left behind never leaks into another
  EXPECT_EQ(parts.add("part 1 0\nstale"), std::nullopt);
  EXPECT_EQ(parts.add("part 1 0\n[1,"), std::nullopt);
  EXPECT_EQ(parts.add("last 1 1\n2]"), std::optional<std::string>("[1,2]"));
}

std::string part(long long id, long n, const std::string& piece, bool last = false) {
  return (last ? "last " : "part ") + std::to_string(id) + " " + std::to_string(n) + "\n" + piece;
}

std::string dropped(const std::string& reason) { return std::string(kDroppedMessageMark) + reason; }

// The page cannot make the window keep messages without end: past 64 open messages, 256 MB kept or
// 30 s from first part to last, a message is dropped, its caller is told why at its last part,
// and the other messages go on.
TEST(MessageParts, LimitsDropAMessageAndTellItsCaller) {
  {
    MessageParts parts;
    for (long long id = 1; id <= 64; ++id) EXPECT_EQ(parts.add(part(id, 0, "{")), std::nullopt);
    EXPECT_EQ(parts.add(part(65, 0, "{")), std::nullopt);
    EXPECT_EQ(parts.open(), 64u) << "the 65th is not kept";
    EXPECT_EQ(parts.add(part(65, 1, "x")), std::nullopt);
    EXPECT_EQ(parts.add(part(65, 2, "}", true)), dropped("页面同时未完成的消息超过 64 条，已丢弃"));
    EXPECT_EQ(parts.add(part(1, 1, "}", true)), std::optional<std::string>("{}")) << "the others go on";
    // ten thousand more are refused without being kept
    for (long long id = 100; id < 10'100; ++id) parts.add(part(id, 0, std::string(1000, 'x')));
    EXPECT_EQ(parts.open(), 64u);
    EXPECT_LT(parts.bytes(), 64u * 1000);
  }
  {
    MessageParts parts;
    const std::string mb(1 << 20, 'x');
    EXPECT_EQ(parts.add(part(1, 0, mb)), std::nullopt);
    for (long n = 1; n < 256; ++n) ASSERT_EQ(parts.add(part(1, n, mb)), std::nullopt);
    EXPECT_EQ(parts.bytes(), MessageParts::kMaxBytes);
    EXPECT_EQ(parts.add(part(1, 256, "y")), std::nullopt);
    EXPECT_EQ(parts.open(), 0u);
    EXPECT_EQ(parts.bytes(), 0u) << "what was kept is given back";
    EXPECT_EQ(parts.add(part(1, 257, "}", true)), dropped("页面消息超过 256 MB，已丢弃"));
  }
  {
    // one part every 9 s: never stalled, but over 30 s from its first part
    MessageParts parts;
    int64_t t = 0;
    EXPECT_EQ(parts.add(part(3, 0, "{", false), t), std::nullopt);
    for (long n = 1; n <= 3; ++n) EXPECT_EQ(parts.add(part(3, n, "x"), t += 9'000'000), std::nullopt);
    EXPECT_EQ(parts.open(), 1u);
    parts.expire(t += 4'000'000);
    EXPECT_EQ(parts.open(), 0u);
    EXPECT_EQ(parts.add(part(3, 4, "x"), t += 1), std::nullopt);
    EXPECT_EQ(parts.add(part(3, 5, "}", true), t += 1), dropped("页面消息的各部分未在 30 秒内到齐，已丢弃"));
    // the same id used afresh by a reloaded page is a new message
    EXPECT_EQ(parts.add(part(3, 0, "[1,"), t), std::nullopt);
    EXPECT_EQ(parts.add(part(3, 1, "2]", true), t), std::optional<std::string>("[1,2]"));
  }
}

// What the window hands on, in order: names of the calls (the "id" here) as they would run.
std::vector<std::string> handled(std::vector<PageInbox<int>::Item> items) {
  std::vector<std::string> out;
  for (auto& [text, reply] : items) out.push_back(text + "#" + std::to_string(reply));
  return out;
}

// An ordered call behind a message that trickles in is let go once that message is over its time.
TEST(PageInbox, ACallBehindATricklingMessageGoesOn) {
  PageInbox<int> inbox;
  const auto in_order = [](std::string_view) { return true; };
  int64_t t = 1'000;
  EXPECT_TRUE(inbox.add(part(2, 0, "{"), 1, t, in_order).empty());
  EXPECT_TRUE(inbox.add("next", 2, t + 1, in_order).empty());
  for (long n = 1; n <= 3; ++n) {
    EXPECT_TRUE(inbox.add(part(2, n, "x"), 3, t += 9'000'000, in_order).empty());
    EXPECT_TRUE(inbox.expire(t).empty());
  }
  EXPECT_THAT(handled(inbox.expire(t += 4'000'000)), ::testing::ElementsAre("next#2"));
  EXPECT_THAT(handled(inbox.add(part(2, 4, "}", true), 4, t, in_order)),
              ::testing::ElementsAre(dropped("页面消息的各部分未在 30 秒内到齐，已丢弃") + "#4"));
}

TEST(PageInbox, CallsInOrderWaitBehindALongMessageAndQuickOnesDoNot) {
  PageInbox<int> inbox;
  // "o..." texts run in call order, "q..." ones are quick
  const auto in_order = [](std::string_view text) { return text.starts_with("o"); };
  EXPECT_TRUE(inbox.add("part 5 0\no-lo", 1, 0, in_order).empty());
  EXPECT_TRUE(inbox.add("o-after", 2, 10, in_order).empty());
  EXPECT_THAT(handled(inbox.add("q-version", 3, 20, in_order)), ::testing::ElementsAre("q-version#3"));
  EXPECT_TRUE(inbox.add("o-later", 4, 30, in_order).empty());
  EXPECT_TRUE(inbox.add("part 5 1\nng", 5, 40, in_order).empty());
  EXPECT_THAT(handled(inbox.add("last 5 2\n!", 6, 50, in_order)),
              ::testing::ElementsAre("o-long!#6", "o-after#2", "o-later#4"));
  EXPECT_THAT(handled(inbox.add("o-alone", 7, 60, in_order)), ::testing::ElementsAre("o-alone#7"));
  EXPECT_EQ(inbox.open(), 0u);
}

TEST(PageInbox, WaitingCallsGoWhenTheLongMessageStopsComing) {
  PageInbox<int> inbox;
  const auto in_order = [](std::string_view) { return true; };
  EXPECT_TRUE(inbox.add("part 2 0\nhalf", 1, 1'000, in_order).empty());
  EXPECT_TRUE(inbox.add("next", 2, 2'000, in_order).empty());
  EXPECT_TRUE(inbox.expire(1'000 + PageInbox<int>::kStalledPartsUs - 1).empty());
  EXPECT_THAT(handled(inbox.expire(1'000 + PageInbox<int>::kStalledPartsUs)), ::testing::ElementsAre("next#2"));
  EXPECT_EQ(inbox.open(), 0u);
}

TEST(DropPaths, KeepsLocalFilesInOrder) {
  const char* uris[] = {"file:///tmp/a%20b.srt", "https://example.com/x.srt", "file:///home/u/%E5%AD%97%E5%B9%95.ass",
                        "file://otherhost/share/c.srt", "not a uri", nullptr};
  EXPECT_THAT(paths_from_uris(uris), ::testing::ElementsAre("/tmp/a b.srt", "/home/u/字幕.ass"));
  EXPECT_TRUE(paths_from_uris(nullptr).empty());
  // a GBK name (第1集.srt) is handed on as text standing for its bytes, not with U+FFFD
  const char* gbk[] = {"file:///tmp/%B5%DA1%BC%AF.srt", nullptr};
  const auto dropped = paths_from_uris(gbk);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(path_bytes_of(dropped[0]), "/tmp/\xB5\xDA" "1\xBC\xAF.srt");
  EXPECT_EQ(dropped[0].find("\xEF\xBF\xBD"), std::string::npos);
}

class SetupStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lintora-setup-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    const char* old = getenv("XDG_DATA_HOME");
    if (old != nullptr) old_ = old;
  }
  void TearDown() override {
    if (old_) setenv("XDG_DATA_HOME", old_->c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  fs::path root_;
  std::optional<std::string> old_;
};

TEST_F(SetupStepTest, CreatesTheDataFolderAndTheClient) {
  const fs::path base = root_ / "deep" / "share";
  setenv("XDG_DATA_HOME", base.c_str(), 1);
  auto state = run_setup_step();
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ(state->data_folder, (base / "com.koravex.lintora").string());
  EXPECT_TRUE(fs::is_directory(state->data_folder));
  EXPECT_NE(state->http_client, nullptr);
  // An existing folder is no error.
  EXPECT_TRUE(run_setup_step().ok());
}

TEST_F(SetupStepTest, AFileInTheWayEndsWithTheCreateMessage) {
  std::ofstream(root_ / "share") << "x";
  setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
  auto state = run_setup_step();
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error(), "创建配置目录失败：Not a directory (os error 20)");
}

TEST(WorkerPool, RunsEveryTaskAndWaitsForRunningOnes) {
  std::atomic<int> done{0};
  {
    WorkerPool pool(3);
    for (int i = 0; i < 12; ++i) pool.post([&] { done.fetch_add(1); });
    while (done.load() < 12) std::this_thread::yield();
  }
  EXPECT_EQ(done.load(), 12);
}

}  // namespace
}  // namespace lintora::shell
