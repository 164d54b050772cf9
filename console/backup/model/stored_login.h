#pragma once

#include <string_view>

#include "console/model/saved_secret.h"
#include "foundation/security/stored_password.h"

namespace xml {
class XmlElement;
}

// The stored password of a backup-server or ESX login in the configuration file. Older files
// hold it as a "0b" text under the pass phrase of its kind; new saves seal it (SavedSecret).
// Files mark a password that was not stored with a missing child or with the text "-1"; that
// marker is never taken for a password.

// The text that marks a password that was not stored.
inline constexpr std::string_view kNoStoredPassword = "-1";

// Reads the child `childName` of `element` into `password` and answers true when the child
// holds a stored password (a text that cannot be turned back gives an empty password that is
// written back unchanged). Without one, `password` becomes empty and the answer is false.
bool LoadStoredPassword(const xml::XmlElement& element, std::string_view childName,
                        StoredPasswordKind kind, SavedSecret& password);
