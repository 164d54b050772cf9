// The protection of the CHAP secrets that headers keep: sealed (authenticated encryption) under
// a key file that only its owner may read. Values not in the sealed form are clear secrets of
// older headers and are read as they are. Safe from any thread once the key is chosen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duplane {

// Chooses the key file; takes effect when no secret was sealed or unsealed yet. Without a
// choice the key lives in the user's data folder ("lumivane/duplane-header.key").
void SetHeaderSecretKeyPath(const std::string& path);

// The sealed form of `secret`; nullopt (errno EACCES) when the key cannot be had.
std::optional<std::string> SealHeaderSecret(std::string_view secret);

// The clear secret of a stored value: unsealed, or the value itself when it is a clear secret
// of an older header; nullopt (errno EACCES) when it is sealed but cannot be opened.
std::optional<std::string> OpenHeaderSecret(std::string_view stored);

// Opens a stored secret, when there is one, into `secret` and sets `present`; leaves both as
// they are when nothing is stored or it cannot be opened.
void TakeHeaderSecret(const std::optional<std::string>& stored, std::string* secret, bool* present);

}  // namespace duplane
