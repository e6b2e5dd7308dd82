// Authenticode check: PE certificate table -> PKCS#7 SignedData -> SpcIndirectDataContent digest,
// the signer's chain to the given roots, and the image digest with the signature areas left out.
#include "update/authenticode.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace lintora::inline update {
namespace {

constexpr uint16_t kWinCertRevision2 = 0x0200;
constexpr uint16_t kWinCertTypePkcsSignedData = 0x0002;
constexpr const char* kSpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
// DER of the OID 1.3.6.1.4.1.311.2.1.15 (SPC_PE_IMAGE_DATAOBJ).
constexpr unsigned char kSpcPeImageDataOid[] = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01,
                                                0x82, 0x37, 0x02, 0x01, 0x0F};

template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Free<PKCS7, PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using StorePtr = std::unique_ptr<X509_STORE, Free<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Free<X509_STORE_CTX, X509_STORE_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Free<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ObjPtr = std::unique_ptr<ASN1_OBJECT, Free<ASN1_OBJECT, ASN1_OBJECT_free>>;

uint16_t le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}

// The last OpenSSL error as text, clearing the queue.
std::string openssl_error() {
  unsigned long code = ERR_peek_last_error();
  std::string text = "unknown error";
  if (code != 0) {
    const char* reason = ERR_reason_error_string(code);
    text = reason != nullptr ? reason : ERR_error_string(code, nullptr);
  }
  ERR_clear_error();
  return text;
}

// Where the signature lives in a PE image.
struct PeLayout {
  size_t checksum_at;   // the 4-byte CheckSum field of the optional header
  size_t secdir_at;     // the 8-byte certificate table entry of the data directory
  size_t cert_at;       // the certificate table itself (file offset)
  size_t cert_size;
};

Result<PeLayout> read_layout(std::string_view image) {
  const Error not_pe = fail("the file is not a Windows executable (PE) file");
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return not_pe;
  size_t pe = le32(image, 0x3C);
  if (pe > image.size() || image.size() - pe < 24 || image.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return not_pe;
  }
  size_t opt = pe + 24;
  size_t opt_size = le16(image, pe + 20);
  if (opt_size < 2 || image.size() - opt < opt_size) return not_pe;
  uint16_t magic = le16(image, opt);
  size_t count_at;
  if (magic == 0x10B) {
    count_at = 92;
  } else if (magic == 0x20B) {
    count_at = 108;
  } else {
    return not_pe;
  }
  if (opt_size < count_at + 4) return not_pe;
  uint32_t dir_count = le32(image, opt + count_at);
  size_t secdir = opt + count_at + 4 + 4 * 8;
  if (dir_count < 5 || secdir + 8 > opt + opt_size) return fail("the file is not signed");
  PeLayout l{opt + 64, secdir, le32(image, secdir), le32(image, secdir + 4)};
  if (l.cert_at == 0 || l.cert_size == 0) return fail("the file is not signed");
  // Bytes after the table would not be covered by the digest, so the table must end the file.
  if (l.cert_at < secdir + 8 || l.cert_at > image.size() || image.size() - l.cert_at != l.cert_size) {
    return fail("the file's certificate table is damaged");
  }
  return l;
}

// The first PKCS#7 SignedData entry of the certificate table (WIN_CERTIFICATE records).
Result<std::string_view> first_signature(std::string_view table) {
  size_t at = 0;
  while (table.size() - at >= 8) {
    uint32_t length = le32(table, at);
    if (length < 8 || length > table.size() - at) break;
    if (le16(table, at + 4) == kWinCertRevision2 && le16(table, at + 6) == kWinCertTypePkcsSignedData) {
      return table.substr(at + 8, length - 8);
    }
    at += (length + 7) & ~size_t{7};
  }
  return fail("the file is not signed");
}

// One DER element: its tag, its content, and the whole encoding.
struct Der {
  unsigned char tag = 0;
  std::string_view content;
  std::string_view whole;
};

// Reads one element from the front of `in` (definite lengths only, as DER requires).
bool read_der(std::string_view& in, Der& out) {
  if (in.size() < 2) return false;
  size_t at = 1;
  size_t len = static_cast<unsigned char>(in[at++]);
  if (len & 0x80) {
    size_t n = len & 0x7F;
    if (n == 0 || n > 4 || in.size() - at < n) return false;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = len << 8 | static_cast<unsigned char>(in[at++]);
  }
  if (in.size() - at < len) return false;
  out.tag = static_cast<unsigned char>(in[0]);
  out.content = in.substr(at, len);
  out.whole = in.substr(0, at + len);
  in.remove_prefix(at + len);
  return true;
}

// What the signer signed: the digest algorithm and value of the image, and the bytes that the
// signature's message digest covers (the content of the SpcIndirectDataContent SEQUENCE).
struct IndirectData {
  const EVP_MD* md;
  std::string_view digest;
  std::string_view signed_bytes;
};

Result<IndirectData> read_indirect_data(PKCS7* p7) {
  const Error bad = fail("the signature is not an Authenticode signature");
  PKCS7* inner = p7->d.sign->contents;
  if (inner == nullptr || inner->type == nullptr) return bad;
  char oid[80];
  if (OBJ_obj2txt(oid, sizeof oid, inner->type, 1) <= 0 || std::strcmp(oid, kSpcIndirectDataOid) != 0) return bad;
  ASN1_TYPE* other = inner->d.other;
  if (other == nullptr || other->type != V_ASN1_SEQUENCE || other->value.sequence == nullptr) return bad;
  std::string_view encoded(reinterpret_cast<const char*>(other->value.sequence->data),
                           static_cast<size_t>(other->value.sequence->length));
  Der whole, data, digest_info, algorithm, algorithm_oid, digest;
  if (!read_der(encoded, whole) || whole.tag != 0x30) return bad;
  std::string_view rest = whole.content;
  if (!read_der(rest, data) || data.tag != 0x30 || !read_der(rest, digest_info) || digest_info.tag != 0x30) {
    return bad;
  }
  std::string_view data_rest = data.content;
  Der data_type;
  if (!read_der(data_rest, data_type) ||
      data_type.whole != std::string_view(reinterpret_cast<const char*>(kSpcPeImageDataOid), sizeof kSpcPeImageDataOid)) {
    return bad;
  }
  std::string_view info = digest_info.content;
  if (!read_der(info, algorithm) || algorithm.tag != 0x30 || !read_der(info, digest) || digest.tag != 0x04) return bad;
  std::string_view alg = algorithm.content;
  if (!read_der(alg, algorithm_oid) || algorithm_oid.tag != 0x06) return bad;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(algorithm_oid.whole.data());
  ObjPtr obj(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(algorithm_oid.whole.size())));
  int nid = obj ? OBJ_obj2nid(obj.get()) : NID_undef;
  ERR_clear_error();
  if (nid != NID_sha1 && nid != NID_sha256 && nid != NID_sha384 && nid != NID_sha512) {
    return fail("the signature uses an unsupported digest algorithm");
  }
  const EVP_MD* md = EVP_get_digestbynid(nid);
  if (md == nullptr || digest.content.size() != static_cast<size_t>(EVP_MD_get_size(md))) return bad;
  return IndirectData{md, digest.content, whole.content};
}

// The Authenticode image digest: every byte except the CheckSum field, the certificate table
// entry and the certificate table (which ends the file).
Result<std::string> image_digest(std::string_view image, const PeLayout& l, const EVP_MD* md) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  auto update = [&](size_t from, size_t to) { return EVP_DigestUpdate(ctx.get(), image.data() + from, to - from) == 1; };
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int out_len = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || !update(0, l.checksum_at) ||
      !update(l.checksum_at + 4, l.secdir_at) || !update(l.secdir_at + 8, l.cert_at) ||
      EVP_DigestFinal_ex(ctx.get(), out, &out_len) != 1) {
    return fail("cannot compute the file's digest: " + openssl_error());
  }
  return std::string(reinterpret_cast<const char*>(out), out_len);
}

Result<StorePtr> load_roots(std::string_view roots_pem) {
  StorePtr store(X509_STORE_new());
  BioPtr bio(BIO_new_mem_buf(roots_pem.data(), static_cast<int>(roots_pem.size())));
  if (!store || !bio) return fail("out of memory");
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  int added = 0;
  if (infos != nullptr) {
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
      X509_INFO* info = sk_X509_INFO_value(infos, i);
      if (info->x509 != nullptr && X509_STORE_add_cert(store.get(), info->x509) == 1) ++added;
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
  }
  ERR_clear_error();
  if (added == 0) return fail("no trusted root certificates");
  return store;
}

// The signer must be allowed to sign code: no extended key usage at all, or one naming code
// signing (or any purpose).
bool may_sign_code(X509* cert) {
  if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) == 0) return true;
  return (X509_get_extended_key_usage(cert) & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0;
}

}  // namespace

Status verify_authenticode(std::string_view image, std::string_view roots_pem) {
  LINTORA_TRY(layout, read_layout(image));
  LINTORA_TRY(blob, first_signature(image.substr(layout.cert_at, layout.cert_size)));

  const unsigned char* p = reinterpret_cast<const unsigned char*>(blob.data());
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(blob.size())));
  ERR_clear_error();
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr) return fail("the signature is damaged");
  if (sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())) != 1) {
    return fail("the signature must have exactly one signer");
  }
  LINTORA_TRY(indirect, read_indirect_data(p7.get()));
  LINTORA_TRY(store, load_roots(roots_pem));

  // The signer's signature over what it signed (the chain is checked below on its own, so that
  // the S/MIME purpose that PKCS7_verify would apply does not reject code-signing certificates).
  BioPtr content(BIO_new_mem_buf(indirect.signed_bytes.data(), static_cast<int>(indirect.signed_bytes.size())));
  if (!content || PKCS7_verify(p7.get(), nullptr, store.get(), content.get(), nullptr,
                               PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
    return fail("the signature does not verify: " + openssl_error());
  }

  STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
  if (signers == nullptr || sk_X509_num(signers) != 1) {
    sk_X509_free(signers);
    ERR_clear_error();
    return fail("the signer's certificate is missing");
  }
  X509* signer = sk_X509_value(signers, 0);
  sk_X509_free(signers);

  StoreCtxPtr ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), signer, p7->d.sign->cert) != 1) {
    return fail("cannot check the certificate chain: " + openssl_error());
  }
  if (X509_verify_cert(ctx.get()) != 1) {
    std::string why = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));
    ERR_clear_error();
    return fail("the signing certificate is not trusted: " + why);
  }
  if (!may_sign_code(signer)) return fail("the signing certificate is not meant for code signing");

  LINTORA_TRY(digest, image_digest(image, layout, indirect.md));
  if (digest != indirect.digest) return fail("the file has been changed since it was signed");
  return ok_status();
}

}  // namespace lintora::inline update
