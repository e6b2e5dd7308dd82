// The one HTTPS client of the program, shared by all service requests and safe for concurrent use.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "network/service_api.h"

namespace lintora::inline network {

class ServiceClient {
 public:
  // Builds a client for the service at `base_url` ("https://host[:port]", optionally with a path
  // prefix) that trusts only the PEM roots given. The error is the reason it could not be built.
  static Result<std::shared_ptr<ServiceClient>> create(std::string base_url, std::string roots_pem);

  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // The API endpoint and the installer download location on the service's host.
  std::string api_url() const;
  std::string download_url() const;
  // The roots this client trusts (also the roots installers must chain to).
  const std::string& roots_pem() const { return roots_pem_; }

  // Every request must connect (TLS handshake included) within connect_ms, and ends when it
  // receives under 1 byte/s for low_speed_seconds: a transfer that receives data is never cut.
  struct Limits {
    long connect_ms = 15'000;
    long low_speed_seconds = 30;
  };
  // Replaces the limits (tests shorten them); call before the client is shared.
  void set_limits(Limits limits) { limits_ = limits; }

  // GET the URL; never fails as a value, the outcome says how far the request got.
  HttpOutcome get(const std::string& url) const;
  // POST an application/x-www-form-urlencoded body to the URL.
  HttpOutcome post_form(const std::string& url, const std::string& body) const;

 private:
  struct Impl;
  ServiceClient(std::string base_url, std::string roots_pem, std::unique_ptr<Impl> impl);
  HttpOutcome perform(const std::string& url, const std::string* form_body) const;

  std::string base_url_;
  std::string roots_pem_;
  Limits limits_;
  std::unique_ptr<Impl> impl_;
};

// The client of the running program: the built-in service address and root certificates.
// Called once by the set-up step at start-up; fails with "初始化网络失败：{}".
Result<std::shared_ptr<ServiceClient>> make_default_service_client();

}  // namespace lintora::inline network
