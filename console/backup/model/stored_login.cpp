#include "console/backup/model/stored_login.h"

#include <string>

#include "foundation/xml/element.h"

bool LoadStoredPassword(const xml::XmlElement& element, std::string_view childName,
                        StoredPasswordKind kind, SavedSecret& password) {
  std::string stored;
  if (!element.GetChildText(childName, stored) || stored == kNoStoredPassword) {
    password.Set(std::string());
    return false;
  }
  password.LoadStored(stored, SavedSecret::OlderForm::kZeroB, kind);
  return true;
}
