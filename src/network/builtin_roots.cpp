// Joins the embedded public roots and the (normally empty) extra roots into one PEM text.
#include "network/builtin_roots.h"

#include <cstddef>

namespace lintora::inline network {
namespace embedded {
extern const unsigned char public_roots[];
extern const std::size_t public_roots_size;
extern const unsigned char extra_roots[];
extern const std::size_t extra_roots_size;
}  // namespace embedded

const std::string& builtin_roots_pem() {
  static const std::string pem = [] {
    std::string text(reinterpret_cast<const char*>(embedded::public_roots), embedded::public_roots_size);
    text.append(reinterpret_cast<const char*>(embedded::extra_roots), embedded::extra_roots_size);
    return text;
  }();
  return pem;
}

}  // namespace lintora::inline network
