#pragma once

// A throw-away RSA key and self-signed certificate for the HTTPS tests, made with libcrypto.

#include <string>

namespace cimtest {

// Writes the PEM key and certificate (common name "localhost", valid one day). False when
// libcrypto or a write fails.
bool make_self_signed_certificate(const std::string& key_path, const std::string& certificate_path);

}  // namespace cimtest
