// Service requests end on a silent server instead of holding a worker for ever.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "network/builtin_roots.h"
#include "network/service_client.h"

namespace lintora {
namespace {

// A loopback socket that takes connections (the system completes them) and never says a word.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(ServiceTimeout, SilentServerEndsWithTimeoutMessage) {
  SilentServer server;
  auto made = ServiceClient::create("https://127.0.0.1:" + std::to_string(server.port()), builtin_roots_pem());
  ASSERT_TRUE(made.ok()) << made.error();
  (*made)->set_limits({1000, 1});
  const auto start = std::chrono::steady_clock::now();
  const HttpOutcome o = (*made)->get((*made)->api_url());
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(o.responded);
  EXPECT_EQ(o.error, "连接超时");
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 20.0);  // the default would wait for the operating system
}

TEST(ServiceTimeout, DefaultLimits) {
  const ServiceClient::Limits limits;
  EXPECT_EQ(limits.connect_ms, 15000);
  EXPECT_EQ(limits.low_speed_seconds, 30);
}

}  // namespace
}  // namespace lintora
