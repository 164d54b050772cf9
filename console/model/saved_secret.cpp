/*
 * Converts secrets between their clear form in memory and the text kept in the configuration file.
 * LoadStored recognises the form of a stored text and fills either clear_ or unreadable_;
 * GetStoredText goes the other way and seals only when no sealed text is at hand. Both get the box
 * for the key file from a cache shared by the whole process.
 */
#include "console/model/saved_secret.h"

#include <map>
#include <mutex>

#include "console/model/configuration_manager.h"
#include "foundation/logging/log_sink.h"
#include "foundation/security/stored_password.h"
#include "platform/os/file_system.h"
#include "platform/os/secret_box.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

// One box per key file, opened (its folder made) on first use; none while the key file cannot
// be read or made, which a later call tries again.
const os::SecretBox* BoxFor(const std::string& keyPath) {
  static std::mutex mutex;
  static std::map<std::string, os::SecretBox> boxes;
  if (keyPath.empty()) return nullptr;
  // Held through opening too, so two threads cannot open the same key file at once. The returned
  // pointer stays valid after the unlock, because map entries do not move and none is erased.
  std::lock_guard<std::mutex> lock(mutex);
  auto found = boxes.find(keyPath);
  if (found == boxes.end()) {
    os::MakeFolders(keyPath.substr(0, keyPath.rfind('/')));
    os::SecretBox box;
    const os::ErrorCode opened = os::SecretBox::Open(keyPath, &box);
    if (opened != os::kErrorSuccess) {
      ProcessLogSink().Error("cannot open the key file '" + keyPath + "' of saved secrets: " +
                             os::ErrorText(opened));
      return nullptr;
    }
    found = boxes.emplace(keyPath, box).first;
  }
  return &found->second;
}

}  // namespace

std::string SavedSecret::KeyFilePath() {
  const std::string folder = ConfigurationManager::ComputeUserConfigurationFolder();
  return folder.empty() ? std::string() : folder + "secrets.key";
}

void SavedSecret::Set(std::string clear) {
  clear_ = std::move(clear);
  unreadable_.reset();
  sealed_.clear();
  read_.clear();
}

void SavedSecret::LoadStored(std::string_view stored, OlderForm form, StoredPasswordKind kind) {
  clear_.clear();
  unreadable_.reset();
  sealed_.clear();
  read_ = std::string(stored);
  if (stored.empty()) return;
  std::optional<std::string> clear;
  // A sealed text is recognised before `form` is considered, so callers may pass the form of older
  // files for any text. Without a box, `clear` stays unset and the text is kept as unreadable.
  if (os::SecretBox::IsSealed(stored)) {
    if (const os::SecretBox* box = BoxFor(KeyFilePath())) clear = box->Unseal(stored);
  } else if (form == OlderForm::kClear ||
             (form == OlderForm::kZeroBWhenShaped && !IsBase64Value0b(stored))) {
    clear = std::string(stored);
  } else {
    std::string decrypted = DecryptStoredPassword(stored, GetStoredPasswordPassPhrase(kind));
    // An empty result counts as a failed decryption, so the stored text is kept below.
    if (!decrypted.empty()) clear = std::move(decrypted);
  }
  if (clear) {
    clear_ = std::move(*clear);
    // A text in an older form leaves sealed_ empty, which makes the next GetStoredText seal it.
    if (os::SecretBox::IsSealed(stored)) sealed_ = std::string(stored);
  } else {
    unreadable_ = std::string(stored);
  }
}

std::string SavedSecret::GetStoredText() const {
  if (unreadable_) return *unreadable_;
  if (clear_.empty()) return {};
  if (sealed_.empty()) {
    const os::SecretBox* box = BoxFor(KeyFilePath());
    if (box != nullptr) sealed_ = box->Seal(clear_);
  }
  // If sealing failed, read_ still holds the loaded text; after Set it is empty, so a new secret
  // yields nothing.
  return sealed_.empty() ? read_ : sealed_;
}

std::string SavedSecret::GetStoredTextOf(const std::string& current) const {
  // An unreadable secret has an empty clear_, so an empty `current` matches it and gets the
  // unreadable text back.
  return current == clear_ ? GetStoredText() : GetStoredTextOfClear(current);
}

std::string SavedSecret::GetStoredTextOfClear(const std::string& clear) {
  SavedSecret fresh;
  fresh.Set(clear);
  return fresh.GetStoredText();
}
