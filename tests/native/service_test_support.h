// Test helpers for the service client: a throw-away test PKI and the loopback test service.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/os_error.h"
#include "temp_dir.h"

namespace lintora::testing {

inline std::string source_path(const std::string& rel) { return std::string(LINTORA_SOURCE_DIR) + "/" + rel; }

// Runs a command line through the shell; throws when it fails.
inline void run_or_throw(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc != 0) throw std::runtime_error("command failed (" + std::to_string(rc) + "): " + command);
}

inline std::string read_or_throw(const std::string& path) {
  auto r = read_whole_file(path);
  if (!r.ok()) throw std::runtime_error("cannot read " + path + ": " + r.error());
  return *r;
}

// The test PKI of tests/service/make_test_pki.sh. Made once in the build folder and shared by
// every test program (under a file lock, as CTest runs them side by side); remade when a day old.
class TestPki {
 public:
  static const TestPki& get() {
    static TestPki pki;
    return pki;
  }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  std::string pem(const std::string& name) const { return read_or_throw(file(name)); }

 private:
  TestPki() : dir_(std::string(LINTORA_BINARY_DIR) + "/test-pki") {
    int lock = ::open((dir_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + dir_ + ".lock");
    namespace fs = std::filesystem;
    std::error_code ec;
    auto made = fs::last_write_time(file("other-codesign.pem"), ec);
    if (ec || fs::file_time_type::clock::now() - made > std::chrono::hours(24)) {
      fs::remove_all(dir_, ec);
      run_or_throw("bash '" + source_path("tests/service/make_test_pki.sh") + "' '" + dir_ + "' >/dev/null");
    }
    ::close(lock);  // releases the lock
  }
  std::string dir_;
};

// The loopback test service (tests/service/test_service.py) on a free port; killed with the object.
class TestService {
 public:
  explicit TestService(const std::vector<std::string>& extra_args = {}) {
    const TestPki& pki = TestPki::get();
    std::vector<std::string> args = {"python3", source_path("tests/service/test_service.py"), "--cert",
                                     pki.file("server.pem"), "--key", pki.file("server.key"), "--port", "0",
                                     "--idle-timeout", "120"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256];
    const std::string marker = "LINTORA-TEST-SERVICE PORT ";
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
      std::string s(line);
      if (s.rfind(marker, 0) == 0) {
        port_ = std::stoi(s.substr(marker.size()));
        break;
      }
    }
    if (f != nullptr) std::fclose(f);
    if (port_ == 0) {
      stop();
      throw std::runtime_error("the test service did not start");
    }
  }
  ~TestService() { stop(); }
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>", optionally with the /case/<mode> prefix that picks a behaviour.
  std::string base(const std::string& mode = "") const {
    std::string b = "https://127.0.0.1:" + std::to_string(port_);
    return mode.empty() ? b : b + "/case/" + mode;
  }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace lintora::testing

namespace lintora::testing {

// Writes tiny PE files into `dir`: "unsigned.exe", "signed.exe" (test authority, SHA-256) and
// "unknown.exe" (signed by an authority the tests do not trust).
inline void make_test_installers(const TempDir& dir) {
  const TestPki& pki = TestPki::get();
  run_or_throw("python3 '" + source_path("tests/service/make_test_pe.py") + "' '" + dir.file("unsigned.exe") + "'");
  for (auto [who, out] : {std::pair<const char*, const char*>{"codesign", "signed.exe"}, {"other-codesign", "unknown.exe"}}) {
    run_or_throw(std::string("osslsigncode sign -certs '") + pki.file(std::string(who) + ".pem") + "' -key '" +
                 pki.file(std::string(who) + ".key") + "' -h sha256 -in '" + dir.file("unsigned.exe") + "' -out '" +
                 dir.file(out) + "' >/dev/null");
  }
}

}  // namespace lintora::testing
