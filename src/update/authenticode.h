// Authenticode signature check of a PE executable, done with OpenSSL over the file's bytes.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lintora::inline update {

// Succeeds when the PE image carries one Authenticode signature whose signer certificate chains
// to one of the PEM roots, may sign code, and whose signed digest equals the image's digest.
// The error text says what is wrong ("the file is not signed", ...).
Status verify_authenticode(std::string_view image, std::string_view roots_pem);

}  // namespace lintora::inline update
