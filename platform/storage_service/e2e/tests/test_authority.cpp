/*
 * Makes throwaway X.509 credentials in memory. The constructor builds a P-256 key and a
 * self-signed CA certificate, and ServerIdentity uses that pair to sign a new certificate for a
 * new key, then loads both into a libssl server context. Both paths start from NewCertificate, set
 * the issuer, add extensions and sign last, because the signature covers everything set before it.
 * After construction key_ and certificate_ are only read.
 */
#include "platform/storage_service/e2e/tests/test_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>

namespace storage_service::e2e {
namespace {

// A key of the curve every TLS library takes: quick to make, unlike RSA.
EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// Adds the extension `value` (the configuration text form) of kind `nid`.
bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  // The context tells the extension parser who the issuer and subject are. The "hash" key
  // identifier is computed from the subject's public key, so that key must already be set on the
  // certificate.
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension == nullptr) return false;
  // X509_add_ext appends a copy at position -1 (the end), so the local extension is freed whether
  // or not it was added.
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `common_name`, valid from an hour ago for a day; its issuer
// and extensions are the caller's.
X509* NewCertificate(EVP_PKEY* key, const std::string& common_name, long serial) {
  X509* certificate = X509_new();
  if (certificate == nullptr) return nullptr;
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  return certificate;
}

}  // namespace

TestAuthority::TestAuthority(const std::string& name) {
  key_ = NewKey();
  if (key_ == nullptr) return;
  X509* certificate = NewCertificate(key_, name, 1);
  if (certificate == nullptr) return;
  // Issuer equal to subject makes this a self-signed root.
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  if (AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE") &&
      AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") &&
      AddExtension(certificate, certificate, NID_subject_key_identifier, "hash") &&
      X509_sign(certificate, key_, EVP_sha256()) != 0) {
    // The member is set only once every extension and the signature succeeded, so ok() never
    // reports a half-built authority.
    certificate_ = certificate;
  } else {
    X509_free(certificate);
  }
}

TestAuthority::~TestAuthority() {
  // Both free functions accept null, which is what a failed constructor leaves behind.
  X509_free(certificate_);
  EVP_PKEY_free(key_);
}

std::string TestAuthority::CertificatePem() const {
  BIO* out = BIO_new(BIO_s_mem());
  std::string pem;
  if (out != nullptr && certificate_ != nullptr && PEM_write_bio_X509(out, certificate_) == 1) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before BIO_free.
    const long size = BIO_get_mem_data(out, &data);
    pem.assign(data, static_cast<std::size_t>(size));
  }
  BIO_free(out);
  return pem;
}

std::shared_ptr<ssl_ctx_st> TestAuthority::ServerIdentity(const std::vector<std::string>& names,
                                                          const std::vector<std::string>& addresses) const {
  if (!ok()) return nullptr;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(NewKey(), EVP_PKEY_free);
  if (!key) return nullptr;
  // Shared by all authorities in the process and atomic, so concurrent calls get different
  // serials. It is incremented before use: the first server gets 2, while 1 is the authority's
  // own.
  static std::atomic<long> serial{1};
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      NewCertificate(key.get(), names.empty() ? "server" : names.front(), ++serial), X509_free);
  if (!certificate) return nullptr;
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate_));
  std::string entries;
  for (const std::string& name : names) entries += (entries.empty() ? "DNS:" : ",DNS:") + name;
  for (const std::string& address : addresses) entries += (entries.empty() ? "IP:" : ",IP:") + address;
  if ((!entries.empty() && !AddExtension(certificate.get(), certificate_, NID_subject_alt_name, entries)) ||
      !AddExtension(certificate.get(), certificate_, NID_basic_constraints, "CA:FALSE") ||
      !AddExtension(certificate.get(), certificate_, NID_ext_key_usage, "serverAuth") ||
      X509_sign(certificate.get(), key_, EVP_sha256()) == 0) {
    return nullptr;
  }
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  // The context takes its own references to the certificate and key, so the local owners can let
  // go on return.
  if (!context || SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1 || SSL_CTX_check_private_key(context.get()) != 1) {
    return nullptr;
  }
  return context;
}

}  // namespace storage_service::e2e
