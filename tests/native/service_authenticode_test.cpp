// Authenticode check over tiny PE files signed at test time with osslsigncode and the test PKI.
#include <gtest/gtest.h>

#include "service_test_support.h"
#include "update/authenticode.h"

namespace lintora {
namespace {

using testing::read_or_throw;
using testing::run_or_throw;
using testing::source_path;
using testing::TempDir;
using testing::TestPki;

// Once per suite, a Python script writes two unsigned images, one PE32 and one PE32+ (--pe32plus),
// into a temporary directory, and osslsigncode signs copies of them with certificate and key pairs
// from the test PKI; every test then reads these files by name.
class Authenticode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held on the heap so the directory outlives each single test and is removed only in
    // TearDownTestSuite.
    dir_ = new TempDir();
    const TestPki& pki = TestPki::get();
    std::string gen = "python3 '" + source_path("tests/service/make_test_pe.py") + "' ";
    run_or_throw(gen + "'" + file("pe32.exe") + "'");
    run_or_throw(gen + "'" + file("pe64.exe") + "' --pe32plus");
    // who selects the pair who.pem and who.key from the test PKI, and hash is passed to -h as the
    // digest algorithm.
    auto sign = [&](const std::string& in, const std::string& out, const std::string& who, const char* hash) {
      run_or_throw("osslsigncode sign -certs '" + pki.file(who + ".pem") + "' -key '" + pki.file(who + ".key") +
                   "' -h " + hash + " -in '" + file(in) + "' -out '" + file(out) + "' >/dev/null");
    };
    sign("pe32.exe", "signed.exe", "codesign", "sha256");
    // Signing the PE32+ image with SHA-1 lets the acceptance test cover both image formats and
    // both digest algorithms.
    sign("pe64.exe", "signed64-sha1.exe", "codesign", "sha1");
    sign("pe32.exe", "unknown.exe", "other-codesign", "sha256");
    // Signed with the server certificate; the refusal case expects this to fail with a reason
    // mentioning code signing.
    sign("pe32.exe", "server-signed.exe", "server", "sha256");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string file(const std::string& name) { return dir_->file(name); }
  static std::string bytes(const std::string& name) { return read_or_throw(file(name)); }
  // The PEM text of ca.pem, passed as the only trusted roots.
  static std::string roots() { return TestPki::get().pem("ca.pem"); }

  static TempDir* dir_;
};
TempDir* Authenticode::dir_ = nullptr;

TEST_F(Authenticode, AcceptsFilesSignedByTrustedAuthority) {
  for (const char* name : {"signed.exe", "signed64-sha1.exe"}) {
    SCOPED_TRACE(name);
    Status s = verify_authenticode(bytes(name), roots());
    EXPECT_TRUE(s.ok()) << s.error();
  }
}

TEST_F(Authenticode, TrustsOnlyTheGivenRoots) {
  // The same file against roots that do not include its authority.
  Status s = verify_authenticode(bytes("signed.exe"), TestPki::get().pem("other-ca.pem"));
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().find("not trusted"), std::string::npos) << s.error();
  // Empty roots text trusts nothing, so even a correctly signed file fails.
  EXPECT_FALSE(verify_authenticode(bytes("signed.exe"), "").ok());
}

TEST_F(Authenticode, ChecksumFieldIsOutsideTheDigest) {
  // The PE CheckSum may be rewritten after signing (Authenticode leaves it out of the digest).
  std::string image = bytes("signed.exe");
  // Assuming the generated file puts its PE header at 0x40, skipping the 4-byte signature and
  // 20-byte file header (24) and then 64 bytes into the optional header reaches the CheckSum
  // field.
  size_t checksum_at = 0x40 + 24 + 64;
  image[checksum_at] = '\x5A';
  Status s = verify_authenticode(image, roots());
  EXPECT_TRUE(s.ok()) << s.error();
}

TEST_F(Authenticode, RefusesUnsignedTamperedAndUntrustedFiles) {
  std::string signed_image = bytes("signed.exe");
  std::string tampered = signed_image;
  size_t payload = tampered.find("LINTORA TEST INSTALLER PAYLOAD");
  ASSERT_NE(payload, std::string::npos);
  tampered[payload] = 'X';
  std::string tampered_header = signed_image;
  // Four bytes past the CheckSum offset, so the flipped bit lands just outside the field the
  // digest leaves out.
  tampered_header[0x40 + 24 + 68] ^= 1;  // a header field inside the digest (SizeOfStackReserve area)
  std::string appended = signed_image + "extra bytes after the signature";
  // Dropping the last 64 bytes leaves the certificate table shorter than its declared size.
  std::string cut = signed_image.substr(0, signed_image.size() - 64);
  std::string broken_signature = signed_image;
  // Twenty bytes from the end, inside the signature value, so the structure still parses and the
  // failure comes from verification.
  broken_signature[signed_image.size() - 20] ^= 0x55;  // inside the signer's signature value

  struct Case {
    const char* name;
    std::string image;
    const char* reason;  // a part of the error text
  };
  const Case cases[] = {
      {"unsigned", bytes("pe32.exe"), "not signed"},
      {"unsigned PE32+", bytes("pe64.exe"), "not signed"},
      {"tampered code", tampered, "changed since it was signed"},
      {"tampered header", tampered_header, "changed since it was signed"},
      {"unknown authority", bytes("unknown.exe"), "not trusted"},
      {"server certificate", bytes("server-signed.exe"), "code signing"},
      // data after the certificate table would not be covered by the digest
      {"appended data", appended, "certificate table is damaged"},
      {"cut signature", cut, "certificate table is damaged"},
      {"damaged signature value", broken_signature, "does not verify"},
      {"not a PE file", "MZ but nothing else", "not a Windows executable"},
      {"empty", "", "not a Windows executable"},
  };
  // Every case must be refused, and its error text must contain the case's reason as a substring.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status s = verify_authenticode(c.image, roots());
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find(c.reason), std::string::npos) << s.error();
  }
}

}  // namespace
}  // namespace lintora
