#include "platform/cim/server/e2e/tests/certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

namespace cimtest {

bool make_self_signed_certificate(const std::string& key_path, const std::string& certificate_path) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
  if (!key || !certificate) return false;
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  if (X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0) return false;

  std::FILE* key_file = std::fopen(key_path.c_str(), "w");
  if (!key_file) return false;
  bool ok = PEM_write_PrivateKey(key_file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  ok = std::fclose(key_file) == 0 && ok;
  std::FILE* certificate_file = std::fopen(certificate_path.c_str(), "w");
  if (!certificate_file) return false;
  ok = PEM_write_X509(certificate_file, certificate.get()) == 1 && ok;
  return std::fclose(certificate_file) == 0 && ok;
}

}  // namespace cimtest
