#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/wire/crypto/md5.h"

// The digests of the control protocol's CHAP login, computed alike by the client and the
// storage service. Every byte of the secret enters the digest. Pure functions; any thread.
// Each answers false only when the system's digest failed.

// A CHAP response: MD5 of the secret followed by the challenge bytes.
bool ChapResponse(std::string_view secret, const std::uint8_t* challenge, std::size_t size,
                  Md5::Value* response);

// The secure channel's 128-bit session key: MD5 of the server's challenge bytes followed by the
// client's secret. It lives only in the AES context it keys; never store or log it.
bool SessionKey(const std::uint8_t* serverChallenge, std::size_t size, std::string_view secret,
                Md5::Value* key);
