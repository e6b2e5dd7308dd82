// The five online-service commands through the command table, against the loopback test service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "app/all_commands.h"
#include "core/command_table.h"
#include "network/service_client.h"
#include "network/service_commands.h"
#include "service_test_support.h"
#include "update/update_commands.h"

namespace lintora {
namespace {

using testing::read_or_throw;
using testing::TempDir;
using testing::TestPki;
using testing::TestService;

// The application as the commands see it: the shared client, a scripted save dialog, exits.
class FakeApp : public AppContext {
 public:
  // call() fills this with a client for the chosen mode only when it is empty, so a client a test
  // sets beforehand, such as one trusting another authority, is kept.
  std::shared_ptr<ServiceClient> client;
  // What save_dialog returns: left as nullopt it stands for a cancelled dialog, and an empty
  // string stands for a path that cannot be used.
  std::optional<std::string> save_answer;
  // Every options object the dialog was opened with, in order, so a test can check the suggested
  // file name and the filters.
  std::vector<SaveDialogOptions> dialogs;
  // Stays empty unless a command asks to exit; the launch tests use it to tell a handed-off
  // installer from a refusal.
  std::optional<int> exit_code;

  std::optional<std::string> save_dialog(const SaveDialogOptions& options) override {
    dialogs.push_back(options);
    return save_answer;
  }
  void request_exit(int code) override { exit_code = code; }
  // Only the HTTP service name yields the client; any other name gets nullptr.
  std::shared_ptr<void> service(const std::string& name) override { return name == kHttpServiceName ? client : nullptr; }
};

class ServiceCommands : public ::testing::Test {
 protected:
  // Runs once per suite. The installers must exist first, because the service is started with
  // signed.exe as the file it serves for downloads.
  static void SetUpTestSuite() {
    files_ = new TempDir();
    testing::make_test_installers(*files_);
    service_ = new TestService({"--installer", files_->file("signed.exe"), "--slow", "1"});
  }
  static void TearDownTestSuite() {
    // The service process is stopped before the folder holding the file it serves is deleted.
    delete service_;
    delete files_;
    service_ = nullptr;
    files_ = nullptr;
  }
  // Each test gets a fresh table. The launcher given to add_update_commands only records the path
  // and returns spawn_result_, so no installer is ever started.
  void SetUp() override {
    register_service_commands(table_);
    add_update_commands(table_, [this](const std::string& path) {
      spawned_.push_back(path);
      return spawn_result_;
    });
  }

  // Calls a command with the client pointed at the given behaviour of the test service.
  Result<Json> call(const std::string& command, const Json& args, const std::string& mode, FakeApp* app = nullptr) {
    // Used when the caller passes no app; it is gone on return, so callers that need to inspect
    // dialogs or exit codes pass their own.
    FakeApp local;
    FakeApp& a = app != nullptr ? *app : local;
    if (!a.client) a.client = client(mode);
    return table_.call(command, args, a);
  }
  // The client trusts only the named PEM from the test PKI. A failed create throws, which stops
  // the test instead of letting it go on with a null client.
  static std::shared_ptr<ServiceClient> client(const std::string& mode, const std::string& roots = "ca.pem") {
    auto c = ServiceClient::create(service_->base(mode), TestPki::get().pem(roots));
    if (!c.ok()) throw std::runtime_error(c.error());
    return *c;
  }
  // The requests the service saw for one behaviour (mode), oldest first.
  static std::vector<Json> requests_seen(const std::string& mode) {
    // The whole request log is read through the bare base URL, and only entries whose "case"
    // matches are kept, so entries from other modes are skipped.
    auto c = client("");
    HttpOutcome o = c->get(service_->base() + "/_log");
    std::vector<Json> out;
    for (const auto& r : Json::parse(o.body)) {
      if (r["case"] == mode) out.push_back(r);
    }
    return out;
  }
  static std::string expect_error(const Result<Json>& r) {
    // When the result is unexpectedly ok, the dumped value is printed so the failure shows what
    // came back.
    EXPECT_FALSE(r.ok()) << (r.ok() ? dump_json(*r) : "");
    // Returns an empty string on success, so the caller's comparison fails cleanly instead of
    // reading the error of an ok result.
    return r.ok() ? std::string() : r.error();
  }
  // rfind from position 0 can only match at index 0, so this is a prefix test.
  static bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

  // Static, so one service process and one set of installers are shared by every test, while the
  // table, the spawn log and the spawn result are fresh for each test.
  static TempDir* files_;
  static TestService* service_;
  CommandTable table_;
  std::vector<std::string> spawned_;
  // Success by default; a test sets a failure before calling to see a verified installer that
  // cannot start.
  Status spawn_result_ = ok_status();
};
TempDir* ServiceCommands::files_ = nullptr;
TestService* ServiceCommands::service_ = nullptr;

TEST_F(ServiceCommands, AllFiveAreAsynchronous) {
  // Uses the whole program's table rather than the fixture's, so the check covers the real
  // registration.
  CommandTable program = build_command_table();
  for (const char* name : {"kv_check_update", "kv_download_update", "kv_launch_installer", "kv_feedback", "kv_reviews"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(program.kind(name), CommandKind::kAsync);
  }
}

TEST_F(ServiceCommands, CheckUpdate) {
  // The URL in the ok answer is expected under the mode's own /case/ prefix, the same base the
  // request went to.
  const std::string ok_url = service_->base("ok") + "/download/KV_lintora/lintora.exe";
  struct Case {
    const char* mode;
    std::string expected;  // result JSON, or the failure message (or its prefix, ending in "：")
    bool ok;
  };
  // Some cases compare exact JSON, some an exact failure message, and some only a prefix whose
  // tail carries detail that varies.
  const Case cases[] = {
      {"ok",
       R"({"name":"砚川·校对字幕","current_version":")" + std::string(LINTORA_VERSION) + R"(","latest_version":"1.0.0","build_no":"1024","stage":"stable",)"
       R"("has_update":true,"changelog":[{"version":"1.0.0","date":"2026-12-01","title":"正式版","items":["更快的对齐",)"
       R"("修复导出"]},{"version":"0.9.1","date":null,"title":null,"items":null}],"url":")" + ok_url + R"("})",
       true},
      {"no-tool",
       R"({"name":"KORAVEX 工具","current_version":")" + std::string(LINTORA_VERSION) + R"(","latest_version":"0.0.0","build_no":"","stage":"",)"
       R"("has_update":false,"changelog":[],"url":")" + service_->base("no-tool") + R"(/download/KV_lintora/lintora.exe"})",
       true},
      {"fail-msg", "服务维护中，请稍后再试", false},
      {"fail-no-msg", "获取版本信息失败", false},
      {"ok-string", "获取版本信息失败", false},
      {"not-json", "响应解析失败：", false},
      {"broken", "响应解析失败：", false},
      {"drop", "网络异常：", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto r = call("kv_check_update", Json::object(), c.mode);
    if (c.ok) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(dump_json(*r), c.expected);
    } else if (c.expected.size() > 3 && c.expected.substr(c.expected.size() - 3) == "：") {
      std::string e = expect_error(r);
      EXPECT_TRUE(starts_with(e, c.expected) && e.size() > c.expected.size()) << e;
    } else {
      EXPECT_EQ(expect_error(r), c.expected);
    }
  }
  auto seen = requests_seen("ok");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back()["method"], "GET");
  EXPECT_EQ(seen.back()["path"], "/api/index.php");
  EXPECT_EQ(seen.back()["query"], "action=tool_detail&key=KV_lintora");
}

TEST_F(ServiceCommands, CheckUpdateVersionsAndChangelog) {
  struct Case {
    const char* mode;
    const char* latest;
    bool has_update;
    std::vector<std::string> versions;
  };
  const Case cases[] = {
      {"same-version", "0.9.1.0", false, {"1.0.0", "0.9.1"}},
      {"newer-minor", "0.10.0", true, {"1.0.0", "0.9.1"}},
      {"v-prefix", "v1.0", false, {"1.0.0", "0.9.1"}},
      // malformed entries are dropped, the rest keep their order
      {"bad-changelog", "1.0.0", true, {"1.0.0", "0.9.9", "0.9.5"}},
      // the API's HTTP status is not looked at
      {"status404", "1.0.0", true, {"1.0.0", "0.9.1"}},
      // redirects are followed; slow answers are waited for
      {"redirect", "1.0.0", true, {"1.0.0", "0.9.1"}},
      {"slow", "1.0.0", true, {"1.0.0", "0.9.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto r = call("kv_check_update", Json::object(), c.mode);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["latest_version"], c.latest);
    EXPECT_EQ((*r)["has_update"], c.has_update);
    std::vector<std::string> versions;
    for (const auto& e : (*r)["changelog"]) versions.push_back(e["version"]);
    EXPECT_EQ(versions, c.versions);
  }
}

TEST_F(ServiceCommands, CheckUpdateRefusesUnknownAuthority) {
  FakeApp app;
  // Preset so call() keeps it: this client trusts only other-ca.pem, so the TLS check against the
  // service must fail and the error must name the certificate.
  app.client = client("ok", "other-ca.pem");
  std::string e = expect_error(call("kv_check_update", Json::object(), "ok", &app));
  EXPECT_TRUE(starts_with(e, "网络异常：")) << e;
  EXPECT_NE(e.find("certificate"), std::string::npos) << e;
}

TEST_F(ServiceCommands, FeedbackSendsSixFieldsInOrder) {
  Json args = {{"priority", 0}, {"contact", ""}, {"title", "标题 & more"}, {"content", "第一行\n第二行"},
               {"category", "bug"}};
  // The echo mode answers with the request it received. The body holds the six fields in a fixed
  // order whatever the order of args, and is form-encoded: a space becomes +, & becomes %26 and a
  // newline %0A.
  auto r = call("kv_feedback", args, "echo");
  ASSERT_TRUE(r.ok()) << r.error();
  const std::string body =
      "action=feedback&category=bug&title=%E6%A0%87%E9%A2%98+%26+more&content=%E7%AC%AC%E4%B8%80%E8%A1%8C%0A%E7%AC%AC"
      "%E4%BA%8C%E8%A1%8C&contact=&priority=0";
  EXPECT_EQ((*r)["request"]["body"], body);
  EXPECT_EQ((*r)["request"]["method"], "POST");
  EXPECT_EQ((*r)["request"]["query"], "");

  args["priority"] = -3;
  auto negative = call("kv_feedback", args, "echo");
  ASSERT_TRUE(negative.ok()) << negative.error();
  std::string sent = (*negative)["request"]["body"];
  // "&priority=-3" is 12 characters, so only the tail is compared; a negative priority goes out as
  // its plain decimal form.
  EXPECT_EQ(sent.substr(sent.size() - 12), "&priority=-3");
}

TEST_F(ServiceCommands, FeedbackAnswers) {
  Json args = {{"category", "c"}, {"title", "t"}, {"content", "x"}, {"contact", "a@b"}, {"priority", 2}};
  auto ok = call("kv_feedback", args, "ok");
  ASSERT_TRUE(ok.ok()) << ok.error();
  // the service's whole object, unchanged and in its key order
  EXPECT_EQ(dump_json(*ok),
            R"({"ok":true,"msg":"感谢反馈","id":7,"echo":{"action":"feedback","category":"c","title":"t","content":"x",)"
            R"("contact":"a@b","priority":"2"}})");
  // A failure message from the service is passed through; without one, the command's own default
  // message is used.
  EXPECT_EQ(expect_error(call("kv_feedback", args, "fail-msg")), "服务维护中，请稍后再试");
  EXPECT_EQ(expect_error(call("kv_feedback", args, "fail-no-msg")), "提交反馈失败");
  EXPECT_TRUE(starts_with(expect_error(call("kv_feedback", args, "not-json")), "响应解析失败："));
  EXPECT_TRUE(starts_with(expect_error(call("kv_feedback", args, "drop")), "网络异常："));

  struct Bad {
    Json priority;
    const char* message;
  };
  // priority must fit a signed 32-bit integer. 2147483648 is one past its maximum, so it is
  // refused by value, while the float and the string are refused by type.
  const Bad bad[] = {
      {2147483648LL, "invalid args `priority` for command `kv_feedback`: invalid value: integer `2147483648`, expected i32"},
      {1.5, "invalid args `priority` for command `kv_feedback`: invalid type: floating point `1.5`, expected i32"},
      {"1", "invalid args `priority` for command `kv_feedback`: invalid type: string \"1\", expected i32"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.message);
    Json a = args;
    a["priority"] = b.priority;
    EXPECT_EQ(expect_error(call("kv_feedback", a, "ok")), b.message);
  }
  Json missing = args;
  missing.erase("contact");
  // Every key is required, even contact, whose empty value was accepted above.
  EXPECT_EQ(expect_error(call("kv_feedback", missing, "ok")), "command kv_feedback missing required key contact");
}

TEST_F(ServiceCommands, ReviewsPassTheAnswerThrough) {
  auto r = call("kv_reviews", Json{{"key", "KV_lintora"}}, "ok");
  ASSERT_TRUE(r.ok()) << r.error();
  // The answer is passed through untouched, including markup in a username, which is not escaped.
  EXPECT_EQ((*r)["count"], 2);
  EXPECT_EQ((*r)["avg"], 4.5);
  EXPECT_EQ((*r)["list"][1]["username"], "<b>x</b>");
  EXPECT_EQ((*r)["key"], "KV_lintora");

  auto echoed = call("kv_reviews", Json{{"key", "a b&c"}}, "echo");
  ASSERT_TRUE(echoed.ok()) << echoed.error();
  // The key is query-encoded, with the space as + and & as %26, so a key cannot add parameters of
  // its own.
  EXPECT_EQ((*echoed)["request"]["query"], "action=reviews&key=a+b%26c");

  EXPECT_EQ(expect_error(call("kv_reviews", Json{{"key", "k"}}, "fail-msg")), "服务维护中，请稍后再试");
  EXPECT_EQ(expect_error(call("kv_reviews", Json{{"key", "k"}}, "fail-no-msg")), "获取评价失败");
  EXPECT_TRUE(starts_with(expect_error(call("kv_reviews", Json{{"key", "k"}}, "broken")), "响应解析失败："));
  EXPECT_TRUE(starts_with(expect_error(call("kv_reviews", Json{{"key", "k"}}, "drop")), "网络异常："));
}

TEST_F(ServiceCommands, DownloadSavesTheWholeInstaller) {
  TempDir dir;
  FakeApp app;
  app.save_answer = dir.file("setup.exe");
  auto r = call("kv_download_update", Json{{"latestVersion", "1.0.0"}}, "ok", &app);
  ASSERT_TRUE(r.ok()) << r.error();
  // The result is the path the file was written to, here exactly the answer of the dialog.
  EXPECT_EQ(*r, dir.file("setup.exe"));
  EXPECT_EQ(read_or_throw(dir.file("setup.exe")), read_or_throw(files_->file("signed.exe")));
  ASSERT_EQ(app.dialogs.size(), 1u);
  // The suggested name is built from latestVersion; one filter allows only exe.
  EXPECT_EQ(app.dialogs[0].default_path, "koravex-lintora-1.0.0.exe");
  ASSERT_EQ(app.dialogs[0].filters.size(), 1u);
  EXPECT_EQ(app.dialogs[0].filters[0].name, "Windows 安装包");
  EXPECT_EQ(app.dialogs[0].filters[0].extensions, std::vector<std::string>{"exe"});
}

TEST_F(ServiceCommands, DownloadFailures) {
  struct Case {
    const char* mode;
    const char* expected;  // exact message, or a prefix ending in "："
  };
  const Case cases[] = {
      {"status404", "下载失败：HTTP 404 Not Found"},
      {"broken", "下载中断："},
      {"drop", "下载失败："},
      {"redirect-http", "下载失败："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    FakeApp app;
    app.save_answer = dir.file("setup.exe");
    std::string e = expect_error(call("kv_download_update", Json{{"latestVersion", "1.0.0"}}, c.mode, &app));
    std::string expected = c.expected;
    if (expected.substr(expected.size() - 3) == "：") {
      EXPECT_TRUE(starts_with(e, expected) && e.size() > expected.size()) << e;
    } else {
      EXPECT_EQ(e, expected);
    }
    // nothing is written unless the whole body arrived
    EXPECT_FALSE(std::filesystem::exists(dir.file("setup.exe")));
  }
}

TEST_F(ServiceCommands, DownloadCancelledAsksNothing) {
  auto downloads = [] {
    size_t n = 0;
    // The comparison gives a bool that adds 0 or 1, so this counts only installer downloads logged
    // under the ok mode.
    for (const auto& r : requests_seen("ok")) n += r["path"] == "/download/KV_lintora/lintora.exe";
    return n;
  };
  size_t before = downloads();
  FakeApp app;  // the dialog answers "cancelled"
  EXPECT_EQ(expect_error(call("kv_download_update", Json{{"latestVersion", "2.0"}}, "ok", &app)), "已取消下载");
  // An empty path fails with its own prefix, unlike the cancel above.
  app.save_answer = "";
  EXPECT_TRUE(starts_with(expect_error(call("kv_download_update", Json{{"latestVersion", "2.0"}}, "ok", &app)),
                          "无法获取下载路径："));
  // Neither call requested the installer, so the path is settled before any download starts.
  EXPECT_EQ(downloads(), before);
}

TEST_F(ServiceCommands, LockedTargetFallsBackToNumberedNames) {
  // A folder in the way makes every write to that name fail, even for root.
  TempDir dir;
  // Both the chosen name and the first numbered name are folders, so the file can only land at the
  // -2 name.
  std::filesystem::create_directory(dir.file("koravex-lintora-1.0.0.exe"));
  std::filesystem::create_directory(dir.file("koravex-lintora-1.0.0-1.exe"));
  FakeApp app;
  app.save_answer = dir.file("koravex-lintora-1.0.0.exe");
  auto start = std::chrono::steady_clock::now();
  auto r = call("kv_download_update", Json{{"latestVersion", "1.0.0"}}, "ok", &app);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, dir.file("koravex-lintora-1.0.0-2.exe"));
  EXPECT_EQ(read_or_throw(dir.file("koravex-lintora-1.0.0-2.exe")), read_or_throw(files_->file("signed.exe")));
  // five attempts with four pauses of 400 ms before the numbered names
  EXPECT_GE(waited, std::chrono::milliseconds(1600));
}

TEST_F(ServiceCommands, SaveFailsWhenNoNameCanBeWritten) {
  TempDir dir;
  FakeApp app;
  // The folder does not exist, so every name fails; the OS error text ends up inside the fixed
  // advice of the message.
  app.save_answer = dir.file("missing-folder/setup.exe");
  EXPECT_EQ(expect_error(call("kv_download_update", Json{{"latestVersion", "1.0.0"}}, "ok", &app)),
            "保存安装包失败：文件正被其他程序占用（No such file or directory (os error 2)）。请关闭可能占用该文件的程序"
            "（如杀毒软件、资源管理器预览、上次下载的安装包）后重试。");
}

TEST_F(ServiceCommands, FallbackNamesAlwaysEndInExe) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("setup"));
  // Called directly with a zero pause. The path "setup" has no extension, yet the fallback becomes
  // setup-1.exe.
  auto saved = save_installer(dir.file("setup"), "x", std::chrono::milliseconds(0));
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, dir.file("setup-1.exe"));
  // a chosen folder has no usable stem
  auto unnamed = save_installer(dir.path() + "/", "x", std::chrono::milliseconds(0));
  ASSERT_TRUE(unnamed.ok()) << unnamed.error();
  EXPECT_EQ(*unnamed, dir.file("koravex-lintora-1.exe"));
}

TEST_F(ServiceCommands, LaunchStartsOnlyVerifiedInstallers) {
  TempDir dir;
  std::filesystem::copy_file(files_->file("signed.exe"), dir.file("setup.exe"));
  FakeApp app;
  auto r = call("kv_launch_installer", Json{{"path", dir.file("setup.exe")}}, "ok", &app);
  ASSERT_TRUE(r.ok()) << r.error();
  // Success is JSON null; the launcher gets exactly this path once and the app is asked to exit
  // with code 0.
  EXPECT_EQ(dump_json(*r), "null");
  EXPECT_EQ(spawned_, std::vector<std::string>{dir.file("setup.exe")});
  EXPECT_EQ(app.exit_code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("setup.exe").c_str(), &st), 0);
  // After a launch the installer is executable by its owner.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(ServiceCommands, LaunchRefusesAndKeepsRunning) {
  std::string tampered = read_or_throw(files_->file("signed.exe"));
  // Changing one byte of the payload keeps the signature present but breaks its match with the
  // contents.
  tampered[tampered.find("LINTORA TEST INSTALLER PAYLOAD")] = 'X';
  TempDir dir;
  ASSERT_TRUE(write_whole_file(dir.file("tampered.exe"), tampered).ok());
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"unsigned", files_->file("unsigned.exe"), "启动安装程序失败：the file is not signed"},
      {"tampered", dir.file("tampered.exe"), "启动安装程序失败：the file has been changed since it was signed"},
      {"unknown authority", files_->file("unknown.exe"),
       "启动安装程序失败：the signing certificate is not trusted: unable to get local issuer certificate"},
      {"missing", dir.file("nothing.exe"), "启动安装程序失败：No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    EXPECT_EQ(expect_error(call("kv_launch_installer", Json{{"path", c.path}}, "ok", &app)), c.reason);
    // No refusal asks the app to exit, so the program keeps running.
    EXPECT_FALSE(app.exit_code.has_value());
  }
  // None of the refusals reached the launcher; checking is done before spawning.
  EXPECT_TRUE(spawned_.empty());

  // A verified installer that cannot be started: the message, and the program keeps running.
  spawn_result_ = fail("Exec format error");
  FakeApp app;
  EXPECT_EQ(expect_error(call("kv_launch_installer", Json{{"path", files_->file("signed.exe")}}, "ok", &app)),
            "启动安装程序失败：Exec format error");
  EXPECT_FALSE(app.exit_code.has_value());
}

}  // namespace
}  // namespace lintora
