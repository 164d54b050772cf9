#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/security/stored_password.h"

// A secret that the console configuration file keeps (a saved login password, a CHAP secret, the
// default password of new connections): clear in memory, sealed in the file under the per-user
// key file "secrets.key" of the configuration folder (owner-only, made on the first seal).
// Older files hold such secrets as "0b" texts (the stored-password form, read with the
// installation's pass phrase of the secret's kind: connection, backup server or ESX host) or in
// clear; both are still read, and the next save writes them sealed.
//
// A stored text that cannot be turned back (another key, a damaged text, no pass phrase) reads as
// an empty secret and is written back exactly as it was read until a new secret is set, so an
// unreadable secret is never lost by a save. A secret that did not change is written with the
// same sealed text each time. Nothing here logs or throws; a value is used by one thread at a
// time, the key cache is safe from any thread.
class SavedSecret {
 public:
  // How an unsealed stored text is to be read.
  enum class OlderForm {
    kClear,           // the text is the secret
    kZeroB,           // the text is the "0b" form
    kZeroBWhenShaped  // the "0b" form when it has that shape, else the secret in clear
  };

  SavedSecret() = default;

  const std::string& Get() const { return clear_; }
  bool IsEmpty() const { return clear_.empty(); }
  // A new secret; forgets an unreadable stored text.
  void Set(std::string clear);
  // Reads a text as the file holds it; a "0b" text with the pass phrase of `kind`.
  void LoadStored(std::string_view stored, OlderForm form,
                  StoredPasswordKind kind = StoredPasswordKind::kConnection);
  // The text to write: empty for an empty secret, the unreadable text as it was read, else the
  // sealed form. When the key file cannot be had, an unchanged secret is written as it was read
  // and a new one not at all (never in clear).
  std::string GetStoredText() const;
  // GetStoredText while `current` is this secret, else the sealed form of `current`: for records
  // whose secret is written elsewhere after it was read.
  std::string GetStoredTextOf(const std::string& current) const;
  // The sealed form of `clear` (empty for an empty text, or when it cannot be sealed here).
  static std::string GetStoredTextOfClear(const std::string& clear);
  // Whether a stored text was read that cannot be turned back.
  bool IsUnreadable() const { return unreadable_.has_value(); }

  // The key file that seals secrets now: "secrets.key" in the per-user configuration folder;
  // empty when there is no such folder.
  static std::string KeyFilePath();

 private:
  std::string clear_;
  std::optional<std::string> unreadable_;
  // The text a load read for clear_ (in any form); empty after Set.
  std::string read_;
  // The sealed text of clear_: as read, or made by the first GetStoredText, so that saving an
  // unchanged secret again writes the same text.
  mutable std::string sealed_;
};
