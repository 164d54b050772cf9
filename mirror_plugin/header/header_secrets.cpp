#include "mirror_plugin/header/header_secrets.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/file_system.h"
#include "platform/os/folders.h"
#include "platform/os/secret_box.h"

namespace duplane {
namespace {

struct KeyState {
  std::mutex lock;
  std::string path;  // guarded by lock until the box is opened
  bool opened = false;
  bool usable = false;
  os::SecretBox box;
};

KeyState& Keys() {
  static KeyState state;
  return state;
}

// Opens the key (the state's lock held); a key that cannot be had is logged once until it can.
void OpenKey(KeyState& state) {
  if (state.path.empty()) {
    const std::string folder = os::UserDataFolder() + "/lumivane";
    os::MakeFolders(folder);
    state.path = folder + "/duplane-header.key";
  }
  const os::ErrorCode error = os::SecretBox::Open(state.path, &state.box);
  const bool was_noted = state.opened && !state.usable;
  state.opened = true;
  state.usable = error == os::kErrorSuccess;
  if (!state.usable && !was_noted) {
    LogAlways("%s: cannot open the key of header secrets '%s' (error %u).", "HeaderSecrets",
              state.path.c_str(), error);
  } else if (state.usable && was_noted) {
    LogAlways("%s: the key of header secrets '%s' can be read again.", "HeaderSecrets",
              state.path.c_str());
  }
}

const os::SecretBox* Box() {
  KeyState& state = Keys();
  std::lock_guard hold(state.lock);
  if (!state.usable) OpenKey(state);
  return state.usable ? &state.box : nullptr;
}

}  // namespace

void SetHeaderSecretKeyPath(const std::string& path) {
  KeyState& state = Keys();
  std::lock_guard hold(state.lock);
  if (!state.opened) state.path = path;
}

bool RenewUnreadableHeaderKey() {
  KeyState& state = Keys();
  std::lock_guard hold(state.lock);
  if (!state.usable) OpenKey(state);
  if (state.usable) return true;
  const std::string aside = state.path + ".unreadable";
  if (std::rename(state.path.c_str(), aside.c_str()) != 0) {
    LogAlways("%s: the unreadable key of header secrets '%s' cannot be set aside (errno %d).",
              "HeaderSecrets", state.path.c_str(), errno);
    return false;
  }
  LogAlways("%s: the unreadable key of header secrets '%s' is set aside as '%s' and made anew: "
            "what it sealed cannot be opened any more.",
            "HeaderSecrets", state.path.c_str(), aside.c_str());
  OpenKey(state);
  return state.usable;
}

std::optional<std::string> SealHeaderSecret(std::string_view secret) {
  const os::SecretBox* box = Box();
  std::string sealed = box != nullptr ? box->Seal(secret) : std::string();
  if (sealed.empty()) {
    errno = errno_value::kAccessDenied;
    return std::nullopt;
  }
  return sealed;
}

std::optional<std::string> OpenHeaderSecret(std::string_view stored) {
  if (!os::SecretBox::IsSealed(stored)) return std::string(stored);
  const os::SecretBox* box = Box();
  std::optional<std::string> clear = box != nullptr ? box->Unseal(stored) : std::nullopt;
  if (!clear) errno = errno_value::kAccessDenied;
  return clear;
}

void TakeHeaderSecret(const std::optional<std::string>& stored, std::string* secret, bool* present) {
  if (!stored) return;
  if (auto clear = OpenHeaderSecret(*stored)) {
    *secret = std::move(*clear);
    *present = true;
  }
}

}  // namespace duplane
