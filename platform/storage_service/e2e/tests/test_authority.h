// A certificate authority of a test, made in memory with libcrypto when the test runs: its own
// certificate as PEM (what the service is told to trust) and the TLS identities of servers it
// vouches for, each a fresh key and a certificate for the names and addresses given. No private
// key is ever written to a file. Any thread once made.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct evp_pkey_st;
struct ssl_ctx_st;
struct x509_st;

namespace storage_service::e2e {

class TestAuthority {
 public:
  explicit TestAuthority(const std::string& name);
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // False when libcrypto could not make the key or the certificate.
  bool ok() const { return key_ != nullptr && certificate_ != nullptr; }
  std::string CertificatePem() const;

  // A server's TLS context whose certificate, signed by this authority, names `names` (DNS
  // entries) and `addresses` (IPv4 entries); null when libssl fails.
  std::shared_ptr<ssl_ctx_st> ServerIdentity(const std::vector<std::string>& names,
                                             const std::vector<std::string>& addresses) const;

 private:
  evp_pkey_st* key_ = nullptr;
  x509_st* certificate_ = nullptr;
};

}  // namespace storage_service::e2e
