// libcurl (opened on first use) + OpenSSL behind the ServiceClient: a share for DNS and TLS sessions, and a pool of
// easy handles so that finished requests leave their connections for the next one.
#include "network/service_client.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <mutex>
#include <vector>

#include "core/version.h"
#include "network/builtin_roots.h"
#include "network/curl_library.h"
#include "network/service_config.h"
#include "platform/data_folder.h"

namespace lintora::inline network {
namespace {

// At most this many finished handles wait in the pool; a handle given back while the pool is full
// is cleaned up, which closes its connections.
constexpr size_t kMaxIdleHandles = 8;

// Counts the entries OpenSSL reads from the PEM text that hold an X509 certificate; create()
// refuses roots for which this is 0. ERR_clear_error drops parse errors queued on this thread, so
// a later OpenSSL call does not see them.
int count_certificates(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return 0;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  int count = 0;
  if (infos != nullptr) {
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) count += sk_X509_INFO_value(infos, i)->x509 != nullptr;
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  }
  BIO_free(bio);
  ERR_clear_error();
  return count;
}

// Per-request state filled by curl's callbacks.
struct Transfer {
  std::string body;
  // Set only at the blank line ending the headers of a response that is neither 1xx nor a redirect
  // being followed; perform() reports it as `responded`.
  bool headers_done = false;
  long status = 0;
  // Whether the current response carried a Location header; together with a 3xx status it marks a
  // redirect curl will follow.
  bool location = false;
};

// Returning anything other than the full chunk size makes curl abort the transfer with a write
// error.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

// Marks when the headers of the final response (not a 1xx or a followed redirect) are complete.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  // Called once per header line, for every response in the chain. Example: "HTTP/1.1 301 …", then
  // "Location: …", then "\r\n" give status 301 with location set, so headers_done stays false.
  // Then "HTTP/2 200 …" resets the flags, and its blank line sets headers_done.
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // A status line starts a new response, so flags left by an earlier 1xx or redirect are cleared.
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    t->location = false;
    t->headers_done = false;
    size_t sp = line.find(' ');
    // The status is the three characters after the first space: "HTTP/2 200 \r\n" gives 200.
    t->status = sp == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
  } else if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
    t->location = true;
  } else if (line == "\r\n" || line == "\n") {
    bool redirect = t->status >= 300 && t->status < 400 && t->location;
    // A 3xx without Location counts as final; a 1xx never sets the flag.
    t->headers_done = t->status >= 200 && !redirect;
  }
  return size * count;
}

}  // namespace

struct ServiceClient::Impl {
  explicit Impl(const CurlLibrary& curl) : curl(curl) {}

  const CurlLibrary& curl;
  CURLSH* share = nullptr;
  // One mutex per kind of shared data; the lock callbacks index this array by that kind.
  std::mutex share_locks[CURL_LOCK_DATA_LAST];
  std::mutex pool_mu;
  std::vector<CURL*> idle;

  // Pooled handles are cleaned before the share: libcurl refuses to clean up a share while handles
  // still use it.
  ~Impl() {
    for (CURL* h : idle) curl.easy_cleanup(h);
    if (share != nullptr) curl.share_cleanup(share);
  }

  // The lock access kind is ignored, so shared and exclusive requests take the same mutex. `user`
  // is the Impl registered as CURLSHOPT_USERDATA.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->share_locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->share_locks[data].unlock(); }

  // Takes the most recently returned handle under pool_mu; otherwise it makes a new handle outside
  // the lock. A null handle is reported by perform().
  CURL* take() {
    {
      std::lock_guard<std::mutex> g(pool_mu);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        // Keeps the handle's live connections and caches, drops the previous request's options.
        curl.easy_reset(h);
        return h;
      }
    }
    return curl.easy_init();
  }

  void give_back(CURL* h) {
    std::lock_guard<std::mutex> g(pool_mu);
    if (idle.size() < kMaxIdleHandles) {
      idle.push_back(h);
    } else {
      curl.easy_cleanup(h);
    }
  }
};

ServiceClient::ServiceClient(std::string base_url, std::string roots_pem, std::unique_ptr<Impl> impl)
    : base_url_(std::move(base_url)), roots_pem_(std::move(roots_pem)), impl_(std::move(impl)) {}

ServiceClient::~ServiceClient() = default;

Result<std::shared_ptr<ServiceClient>> ServiceClient::create(std::string base_url, std::string roots_pem) {
  if (base_url.rfind("https://", 0) != 0) return fail("the service address is not an https:// address: " + base_url);
  while (base_url.size() > 8 && base_url.back() == '/') base_url.pop_back();
  if (count_certificates(roots_pem) == 0) return fail("no root certificates to trust");
  LINTORA_TRY(curl, curl_library());

  // The share's USERDATA points at this Impl. The object is heap-allocated and only its unique_ptr
  // moves, so the address stays valid for the client's life.
  auto impl = std::make_unique<Impl>(*curl);
  impl->share = curl->share_init();
  if (impl->share == nullptr) return fail("cannot create the HTTP client's shared state");
  // Connections themselves are not shared between threads (libcurl does not support that);
  // each pooled handle keeps its own, and DNS answers and TLS sessions are shared.
  if (curl->share_setopt(impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock) != CURLSHE_OK ||
      curl->share_setopt(impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock) != CURLSHE_OK ||
      curl->share_setopt(impl->share, CURLSHOPT_USERDATA, impl.get()) != CURLSHE_OK ||
      curl->share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
      curl->share_setopt(impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
    // Returning here destroys impl, whose destructor cleans up the share.
    return fail("cannot set up the HTTP client's shared state");
  }
  // `new`, not make_shared, because the constructor is private.
  return std::shared_ptr<ServiceClient>(new ServiceClient(std::move(base_url), std::move(roots_pem), std::move(impl)));
}

std::string ServiceClient::api_url() const { return base_url_ + "/api/index.php"; }

std::string ServiceClient::download_url() const { return base_url_ + "/download/" + kToolKey + "/lintora.exe"; }

HttpOutcome ServiceClient::get(const std::string& url) const { return perform(url, nullptr); }

HttpOutcome ServiceClient::post_form(const std::string& url, const std::string& body) const {
  return perform(url, &body);
}

HttpOutcome ServiceClient::perform(const std::string& url, const std::string* form_body) const {
  HttpOutcome out;
  CURL* h = impl_->take();
  if (h == nullptr) {
    out.error = "cannot create an HTTP request";
    return out;
  }
  const CurlLibrary& curl = impl_->curl;
  Transfer t;
  // Zeroed, so an empty buffer after a failure means curl wrote no message, and easy_strerror is
  // used instead.
  char errbuf[CURL_ERROR_SIZE] = {0};
  // CURL_BLOB_NOCOPY makes curl read roots_pem_ in place during the transfer; that string is set
  // once at construction.
  curl_blob roots{const_cast<char*>(roots_pem_.data()), roots_pem_.size(), CURL_BLOB_NOCOPY};
  curl_slist* headers = curl.slist_append(nullptr, "Accept: */*");
  if (form_body != nullptr) {
    headers = curl.slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // An empty "Expect:" removes the Expect: 100-continue header curl may add to a POST, avoiding
    // a wait for the server's interim answer.
    headers = curl.slist_append(headers, "Expect:");
  }
  const std::string user_agent = std::string("KORAVEX-Lintora/") + kAppVersion;

  CURLcode rc = CURLE_OK;
  // After the first failing option, later options are skipped, rc keeps that error and
  // easy_perform never runs.
  auto set = [&](CURLoption opt, auto value) {
    if (rc == CURLE_OK) rc = curl.easy_setopt(h, opt, value);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_SHARE, impl_->share);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, errbuf);
  set(CURLOPT_USERAGENT, user_agent.c_str());
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Only the built-in roots: no CA file or folder of the system (libcurl would otherwise add
  // its compiled-in default folder).
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_CAINFO_BLOB, &roots);
  // A silent server must not hold a worker for ever; no overall limit, so a long download that
  // keeps receiving goes on.
  set(CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_ms);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, limits_.low_speed_seconds);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &t);
  if (form_body != nullptr) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE, static_cast<long>(form_body->size()));
    set(CURLOPT_POSTFIELDS, form_body->c_str());
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  // Only runs when every option was accepted.
  if (rc == CURLE_OK) rc = curl.easy_perform(h);

  long status = 0;
  // The status is read even on failure, but kept only when final headers arrived; a redirect or
  // 1xx status never shows.
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  out.responded = t.headers_done;
  out.status = t.headers_done ? status : 0;
  out.complete = rc == CURLE_OK && t.headers_done;
  // Both a connect timeout and a low-speed abort end with CURLE_OPERATION_TIMEDOUT, and both read
  // as 连接超时.
  if (rc == CURLE_OPERATION_TIMEDOUT) {
    out.error = "连接超时";
  } else if (rc != CURLE_OK) {
    out.error = errbuf[0] != '\0' ? errbuf : curl.easy_strerror(rc);
  } else if (!t.headers_done) {
    out.error = "no response from the server";
  }
  out.body = std::move(t.body);
  // The handle must not keep pointers into this call's stack.
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  // Freed only after the handle stops pointing at the list.
  curl.slist_free_all(headers);
  // The handle goes back to the pool even after a failed request; take() resets its options before
  // reuse.
  impl_->give_back(h);
  return out;
}

Result<std::shared_ptr<ServiceClient>> make_default_service_client() {
  auto client = ServiceClient::create(service_base(), builtin_roots_pem());
  // Keeps create()'s reason after the prefix.
  if (!client.ok()) return fail("初始化网络失败：" + client.error());
  return client;
}

}  // namespace lintora::inline network
