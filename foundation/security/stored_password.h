#pragma once

#include <string>
#include <string_view>

// Protection of the login passwords that the console keeps in its own files (the last login of
// each server connection, the logins of backup servers and of ESX hosts). A password is
// encrypted with RC4 under a key derived from a pass phrase and stored as a "0b" text; the
// derivation is the one of the platform's base cryptographic provider (SHA-1 of the pass phrase,
// the first 5 digest bytes as a 40-bit key followed by 11 zero salt bytes), so texts stored by
// existing installations stay readable with the same pass phrase.
//
// This keeps existing files readable; it is obfuscation under a shared pass phrase, not strong
// encryption, and a wrong pass phrase is not detected (decryption yields other bytes).
//
// Texts are UTF-8; the password's bytes are what is encrypted. Every call uses its own cipher
// state, so any thread may call at any time. Nothing is logged and nothing throws.

// The kinds of stored password; each has its own pass phrase setting.
enum class StoredPasswordKind {
  kConnection,    // the last login of a server connection
  kBackupServer,  // the login of a backup server
  kEsxHost,       // the login of an ESX host
};

// The stored text ("0b" and base64 of as many bytes as the password has); empty when either
// argument is empty, the password is longer than 255 bytes, or the cipher fails.
std::string EncryptStoredPassword(std::string_view password, std::string_view passPhrase);

// The password (the decrypted bytes up to the first zero byte); empty when either argument is
// empty, the text decodes to more than 256 bytes, or the cipher fails.
std::string DecryptStoredPassword(std::string_view storedText, std::string_view passPhrase);

// The pass phrase of `kind` from the installation's settings (InstallationSettings: the settings
// ConnectionPasswordPassPhrase, BackupServerPasswordPassPhrase and EsxHostPasswordPassPhrase);
// empty when the setting is absent, so that nothing is stored or read for that kind.
std::string GetStoredPasswordPassPhrase(StoredPasswordKind kind);
