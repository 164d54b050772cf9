// The protection of the CHAP secrets that headers keep: sealed (authenticated encryption) under
// a key file that only its owner may read. Values not in the sealed form are clear secrets of
// older headers and are read as they are. Safe from any thread once the key is chosen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duplane {

// The key is read at the first seal or opening of a secret; while it cannot be had, each later
// one tries again (a key file given back its rights is taken without a restart).
//
// Chooses the key file; takes effect when no secret was sealed or unsealed yet. Without a
// choice the key lives in the user's data folder ("lumivane/duplane-header.key").
void SetHeaderSecretKeyPath(const std::string& path);

// Whether the key can be had; a key file that is there but cannot be read or holds no key is
// set aside (renamed with ".unreadable" appended) and made anew: whatever it sealed could not be
// opened any more. The administrator's pairing of a node asks it (nothing else replaces a key).
bool RenewUnreadableHeaderKey();

// The sealed form of `secret`; nullopt (errno EACCES) when the key cannot be had.
std::optional<std::string> SealHeaderSecret(std::string_view secret);

// The clear secret of a stored value: unsealed, or the value itself when it is a clear secret
// of an older header; nullopt (errno EACCES) when it is sealed but cannot be opened.
std::optional<std::string> OpenHeaderSecret(std::string_view stored);

// Opens a stored secret, when there is one, into `secret` and sets `present`; leaves both as
// they are when nothing is stored or it cannot be opened.
void TakeHeaderSecret(const std::optional<std::string>& stored, std::string* secret, bool* present);

}  // namespace duplane
