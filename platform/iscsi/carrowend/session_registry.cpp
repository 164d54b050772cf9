#include "platform/iscsi/carrowend/session_registry.h"

#include <mutex>
#include <unordered_map>

namespace carrowend {
namespace {

std::mutex registry_lock;
std::unordered_map<CarrowendSession*, std::shared_ptr<Session>>& Registry() {
  static auto* registry = new std::unordered_map<CarrowendSession*, std::shared_ptr<Session>>;
  return *registry;
}

}  // namespace

CarrowendSession* RegisterSession(std::shared_ptr<Session> session) {
  auto* handle = reinterpret_cast<CarrowendSession*>(session.get());
  std::lock_guard<std::mutex> lock(registry_lock);
  Registry().emplace(handle, std::move(session));
  return handle;
}

std::shared_ptr<Session> FindSession(CarrowendSession* handle) {
  std::lock_guard<std::mutex> lock(registry_lock);
  const auto found = Registry().find(handle);
  return found == Registry().end() ? nullptr : found->second;
}

bool UnregisterSession(CarrowendSession* handle) {
  std::shared_ptr<Session> released;
  std::lock_guard<std::mutex> lock(registry_lock);
  const auto found = Registry().find(handle);
  if (found == Registry().end()) return false;
  released = std::move(found->second);
  Registry().erase(found);
  return true;
}

}  // namespace carrowend
