/*
 * Computes the login's two MD5 digests, which differ in whether secret or challenge is hashed
 * first; both peers must keep that order, or their results will not match.
 */
#include "platform/wire/control/chap_digest.h"

bool ChapResponse(std::string_view secret, const std::uint8_t* challenge, std::size_t size,
                  Md5::Value* response) {
  Md5 md5;
  return md5.Update(secret.data(), secret.size()) && md5.Update(challenge, size) &&
         md5.Final(*response);
}

bool SessionKey(const std::uint8_t* serverChallenge, std::size_t size, std::string_view secret,
                Md5::Value* key) {
  Md5 md5;
  return md5.Update(serverChallenge, size) && md5.Update(secret.data(), secret.size()) &&
         md5.Final(*key);
}
