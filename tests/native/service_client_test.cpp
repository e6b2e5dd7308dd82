// The shared HTTPS client against the loopback test service: settings, trust, redirects, concurrency.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "network/builtin_roots.h"
#include "network/service_client.h"
#include "service_test_support.h"

namespace lintora {
namespace {

using testing::TestPki;
using testing::TestService;

// One loopback TestService, started with "--slow 1", serves the whole suite; client(mode) builds a
// ServiceClient against that service's base URL for the given mode, trusting only roots_file, and
// throws if create fails so no test goes on with an empty client.
class ServiceClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new TestService({"--slow", "1"}); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  static std::shared_ptr<ServiceClient> client(const std::string& mode = "", const std::string& roots_file = "ca.pem") {
    auto c = ServiceClient::create(service_->base(mode), TestPki::get().pem(roots_file));
    if (!c.ok()) throw std::runtime_error(c.error());
    return *c;
  }
  // A transfer that did not complete is recorded as a failure, then the body is parsed with
  // exceptions turned off, so bad JSON yields a discarded value and the comparisons that follow
  // fail instead of throwing.
  static Json body_of(const HttpOutcome& o) {
    EXPECT_TRUE(o.complete) << o.error;
    return Json::parse(o.body, nullptr, false);
  }

  static TestService* service_;
};
TestService* ServiceClientTest::service_ = nullptr;

TEST_F(ServiceClientTest, SendsUserAgentAcceptAndFormBody) {
  auto c = client("echo");
  // The echo mode sends back what it saw of the request, so its method, query and headers can be
  // checked.
  Json got = body_of(c->get(c->api_url() + "?action=reviews&key=KV_lintora"));
  EXPECT_EQ(got["request"]["method"], "GET");
  EXPECT_EQ(got["request"]["query"], "action=reviews&key=KV_lintora");
  EXPECT_EQ(got["request"]["user_agent"], std::string("KORAVEX-Lintora/") + LINTORA_VERSION);
  EXPECT_EQ(got["request"]["accept"], "*/*");

  // A POST carries the form in the body with an empty query string and the urlencoded content
  // type.
  Json posted = body_of(c->post_form(c->api_url(), "action=feedback&title=a+b"));
  EXPECT_EQ(posted["request"]["method"], "POST");
  EXPECT_EQ(posted["request"]["query"], "");
  EXPECT_EQ(posted["request"]["body"], "action=feedback&title=a+b");
  EXPECT_EQ(posted["request"]["content_type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(posted["request"]["user_agent"], std::string("KORAVEX-Lintora/") + LINTORA_VERSION);
}

TEST_F(ServiceClientTest, ConcurrentRequestsOnOneClient) {
  // The service holds every "barrier" request until four are open at once, so this only
  // passes when the one client really runs them side by side.
  auto c = client("barrier");
  std::vector<std::future<HttpOutcome>> barrier;
  for (int i = 0; i < 4; ++i) {
    // All four tasks share the one client c, captured by reference; the loop below waits for every
    // future before c goes out of scope.
    barrier.push_back(std::async(std::launch::async, [&] { return c->get(c->api_url() + "?action=reviews&key=k"); }));
  }
  for (auto& f : barrier) {
    HttpOutcome o = f.get();
    ASSERT_TRUE(o.complete) << o.error;
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(body_of(o)["ok"], true);
  }
  // Many more, mixing GET, POST and downloads, with handles and connections reused afterwards.
  auto ok = client("ok");
  std::vector<std::future<bool>> mixed;
  for (int i = 0; i < 24; ++i) {
    // i is captured by value because the loop variable changes before the task runs; download
    // answers must be exactly 256 * 64 bytes, the others only non-empty.
    mixed.push_back(std::async(std::launch::async, [&, i] {
      HttpOutcome o = i % 3 == 0   ? ok->get(ok->download_url())
                      : i % 3 == 1 ? ok->post_form(ok->api_url(), "action=feedback&priority=" + std::to_string(i))
                                   : ok->get(ok->api_url() + "?action=tool_detail&key=KV_lintora");
      return o.complete && o.status == 200 && (i % 3 == 0 ? o.body.size() == 256 * 64 : !o.body.empty());
    }));
  }
  for (auto& f : mixed) EXPECT_TRUE(f.get());
}

// create succeeds with roots that cannot verify the service, because trust is only checked when a
// request runs; the handshake then fails with no response and an error naming the certificate.
TEST_F(ServiceClientTest, RefusesCertificateFromUnknownAuthority) {
  struct Case {
    const char* name;
    std::string roots;
  };
  const Case cases[] = {
      {"other test authority", TestPki::get().pem("other-ca.pem")},
      {"public roots only", builtin_roots_pem()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = ServiceClient::create(service_->base("ok"), c.roots);
    ASSERT_TRUE(made.ok()) << made.error();
    HttpOutcome o = (*made)->get((*made)->api_url());
    EXPECT_FALSE(o.responded);
    EXPECT_NE(o.error.find("certificate"), std::string::npos) << o.error;
  }
}

TEST_F(ServiceClientTest, IgnoresTheSystemCertificateStore) {
  // Even when OpenSSL's own default locations point at the test authority, the client trusts
  // only the roots it was given.
  const std::string ca = TestPki::get().file("ca.pem");
  // All three variables point OpenSSL and curl at the test authority, yet the request must still
  // fail because the client uses only the roots passed to create.
  setenv("SSL_CERT_FILE", ca.c_str(), 1);
  setenv("SSL_CERT_DIR", testing::source_path("tests/service").c_str(), 1);
  setenv("CURL_CA_BUNDLE", ca.c_str(), 1);
  auto made = ServiceClient::create(service_->base("ok"), builtin_roots_pem());
  ASSERT_TRUE(made.ok()) << made.error();
  HttpOutcome o = (*made)->get((*made)->api_url());
  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("CURL_CA_BUNDLE");
  EXPECT_FALSE(o.responded);
  EXPECT_NE(o.error.find("certificate"), std::string::npos) << o.error;
}

TEST_F(ServiceClientTest, ChecksTheHostName) {
  // The test certificate names 127.0.0.1 only.
  auto made = ServiceClient::create("https://localhost:" + std::to_string(service_->port()), TestPki::get().pem("ca.pem"));
  ASSERT_TRUE(made.ok());
  HttpOutcome o = (*made)->get((*made)->api_url());
  EXPECT_FALSE(o.responded);
  EXPECT_NE(o.error.find("localhost"), std::string::npos) << o.error;
}

TEST_F(ServiceClientTest, FollowsHttpsRedirectsOnly) {
  auto redirected = client("redirect");
  // The redirect is followed to the full 256 * 64-byte download.
  HttpOutcome o = redirected->get(redirected->download_url());
  ASSERT_TRUE(o.complete) << o.error;
  EXPECT_EQ(o.status, 200);
  EXPECT_EQ(o.body.size(), 256u * 64);

  // A redirect to plain http is not followed, and the error mentions http.
  auto downgraded = client("redirect-http");
  HttpOutcome d = downgraded->get(downgraded->download_url());
  EXPECT_FALSE(d.responded);
  EXPECT_NE(d.error.find("http"), std::string::npos) << d.error;
}

// responded tells whether a status line arrived; broken sends a status but not the whole body,
// drop closes before answering, and port 1 has nothing listening.
TEST_F(ServiceClientTest, TellsNoResponseFromBrokenBody) {
  auto broken = client("broken");
  HttpOutcome b = broken->get(broken->download_url());
  EXPECT_TRUE(b.responded);
  EXPECT_FALSE(b.complete);
  EXPECT_EQ(b.status, 200);
  EXPECT_FALSE(b.error.empty());

  auto dropped = client("drop");
  HttpOutcome d = dropped->get(dropped->download_url());
  EXPECT_FALSE(d.responded);
  EXPECT_FALSE(d.error.empty());

  auto refused = ServiceClient::create("https://127.0.0.1:1", TestPki::get().pem("ca.pem"));
  ASSERT_TRUE(refused.ok());
  HttpOutcome r = (*refused)->get((*refused)->api_url());
  EXPECT_FALSE(r.responded);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(ServiceClientTest, WaitsForSlowAnswers) {
  // With the service started as "--slow 1", this mode delays its answer, and the request must wait
  // for it instead of timing out.
  auto slow = client("slow");
  HttpOutcome o = slow->get(slow->api_url() + "?action=reviews&key=k");
  ASSERT_TRUE(o.complete) << o.error;
  EXPECT_EQ(body_of(o)["ok"], true);
}

// create refuses a plain http base and roots text with no certificate in it; a trailing slash on
// the base does not double the slash in the built URLs.
TEST(ServiceClientCreate, RefusesUnsafeOrEmptySettings) {
  const std::string roots = builtin_roots_pem();
  EXPECT_FALSE(ServiceClient::create("http://127.0.0.1:8080", roots).ok());
  EXPECT_FALSE(ServiceClient::create("https://127.0.0.1", "no certificates here").ok());
  auto trailing = ServiceClient::create("https://example.invalid/base/", roots);
  ASSERT_TRUE(trailing.ok());
  EXPECT_EQ((*trailing)->api_url(), "https://example.invalid/base/api/index.php");
  EXPECT_EQ((*trailing)->download_url(), "https://example.invalid/base/download/KV_lintora/lintora.exe");
}

TEST(ServiceClientCreate, DefaultClientUsesBuiltInSettings) {
  auto c = make_default_service_client();
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ((*c)->roots_pem(), builtin_roots_pem());
  // Over 100000 bytes of PEM shows that a full public root set is compiled in, not a short list.
  EXPECT_GT(builtin_roots_pem().size(), 100000u);  // the public roots are really built in
}

}  // namespace
}  // namespace lintora
