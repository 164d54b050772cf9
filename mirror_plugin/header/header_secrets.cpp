#include "mirror_plugin/header/header_secrets.h"

#include <cerrno>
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

const os::SecretBox* Box() {
  KeyState& state = Keys();
  std::lock_guard hold(state.lock);
  if (!state.opened) {
    state.opened = true;
    if (state.path.empty()) {
      const std::string folder = os::UserDataFolder() + "/lumivane";
      os::MakeFolders(folder);
      state.path = folder + "/duplane-header.key";
    }
    const os::ErrorCode error = os::SecretBox::Open(state.path, &state.box);
    state.usable = error == os::kErrorSuccess;
    if (!state.usable) {
      LogAlways("%s: cannot open the key of header secrets '%s' (error %u).", "HeaderSecrets",
                state.path.c_str(), error);
    }
  }
  return state.usable ? &state.box : nullptr;
}

}  // namespace

void SetHeaderSecretKeyPath(const std::string& path) {
  KeyState& state = Keys();
  std::lock_guard hold(state.lock);
  if (!state.opened) state.path = path;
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
