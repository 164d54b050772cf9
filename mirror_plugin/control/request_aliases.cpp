#include "mirror_plugin/control/request_aliases.h"

#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

struct NameAlias {
  const char* client;
  const char* dispatcher;
};

struct RequestAlias {
  NameAlias request;
  std::vector<NameAlias> parameters;
};

// One row per request that a client names otherwise.
const std::vector<RequestAlias>& Aliases() {
  static const std::vector<RequestAlias> table = {
      // The automation library's removal of a mirrored device's partners with their targets,
      // devices and data.
      {{"RemovePartners", "DeleteTargetDevicesAtPartners"},
       {{"deleteTarget", "IsDeleteTarget"},
        {"deleteDevices", "IsDeleteDevices"},
        {"deleteStoredData", "StoredData"},
        {"deleteServiceData", "ServiceData"}}},
  };
  return table;
}

const char* DispatcherName(const std::vector<NameAlias>& names, const char* name) {
  for (const NameAlias& alias : names) {
    if (ssc::EqualsNoCase(name, alias.client)) return alias.dispatcher;
  }
  return nullptr;
}

const RequestAlias* AliasOf(const char* name) {
  for (const RequestAlias& alias : Aliases()) {
    if (ssc::EqualsNoCase(name, alias.request.client)) return &alias;
  }
  return nullptr;
}

}  // namespace

std::vector<ssc::NameValuePair> WithDispatcherNames(const ssc::NameValuePair* pairs, uint32_t count) {
  std::vector<ssc::NameValuePair> named;
  for (uint32_t i = 0; pairs != nullptr && i < count && pairs[i].name != nullptr; ++i) named.push_back(pairs[i]);
  const RequestAlias* request = nullptr;
  for (ssc::NameValuePair& pair : named) {
    if (const RequestAlias* alias = AliasOf(pair.name); alias != nullptr) {
      request = alias;
      pair.name = alias->request.dispatcher;
    }
  }
  if (request == nullptr) return named;
  for (ssc::NameValuePair& pair : named) {
    if (const char* name = DispatcherName(request->parameters, pair.name); name != nullptr) pair.name = name;
  }
  return named;
}

}  // namespace duplane
