#include "automation/model/servers/server_storage.h"

namespace lumivanex {

std::string ServerDescriptor::GetServerInformation() const {
  std::lock_guard<std::mutex> guard(informationLock_);
  return serverInformation_;
}

void ServerDescriptor::SetServerInformation(const std::string& text) {
  std::lock_guard<std::mutex> guard(informationLock_);
  serverInformation_ = text;
}

ServerStorage& ServerStorage::Instance() {
  // Never freed while the library is loaded, so no thread can find it gone.
  static ServerStorage table;
  return table;
}

void ServerStorage::DestroyInstance() {
  ServerStorage& table = Instance();
  std::lock_guard<std::mutex> guard(table.lock_);
  table.servers_.clear();
}

SharedPtr<ServerDescriptor> ServerStorage::AddServer(const LVHostID& hostID) {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  if (found != servers_.end()) {
    found->second->AddReference();
    return found->second;
  }
  SharedPtr<ServerDescriptor> entry(new ServerDescriptor(hostID));
  servers_.emplace(key, entry);
  return entry;
}

void ServerStorage::ReleaseServer(const LVHostID& hostID) {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  if (found == servers_.end()) return;
  found->second->ReleaseReference();
  if (found->second->GetReferenceCount() <= 0) servers_.erase(found);
}

SharedPtr<ServerDescriptor> ServerStorage::FindServer(const LVHostID& hostID) const {
  const std::string key = hostID.GetKey();
  std::lock_guard<std::mutex> guard(lock_);
  auto found = servers_.find(key);
  return found == servers_.end() ? SharedPtr<ServerDescriptor>() : found->second;
}

}  // namespace lumivanex
