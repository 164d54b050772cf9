#include "mirror_plugin/control/request_aliases.h"

#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

struct NameAlias {
  const char* client;
  const char* dispatcher;
};

// A client's value of a parameter (by the dispatcher's name) that the dispatcher knows otherwise.
struct ValueAlias {
  const char* parameter;
  const char* client;
  const char* dispatcher;
};

struct DefaultParameter {
  const char* name;
  const char* value;
};

struct RequestAlias {
  NameAlias request;
  std::vector<NameAlias> parameters = {};
  // The parameter that carries the request's own value too, when the client puts it there.
  const char* ownValueAs = nullptr;
  // Parameters the client's form implies or leaves out, added after the client's own when it
  // did not give them.
  std::vector<DefaultParameter> defaults = {};
  std::vector<ValueAlias> values = {};
  // The client parameter whose value becomes the request's own when the client left that empty.
  const char* valueFrom = nullptr;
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
      // The console's forms, which stored transforms and older consoles still send.
      {{"GetHADisksInfo", "DisksInfo"}},
      {{"SetSyncDelay", "SetDelayForSynchronization"}},
      {{"ReserveExtendFile", "Reserve"}},
      {{"ResizeExtendFile", "Resize"}},
      {{"SetNodeCHAP", "AuthChapChange"},
       {{"password", "AuthChapPassword"},
        {"mutualChapName", "AuthMChapName"},
        {"mutualChapSecret", "AuthMChapSecret"},
        {"type", "AuthChapType"},
        {"partnerTargetName", "PartnerTargetName"}},
       "AuthChapLogin",
       {{"AuthChapPassword", ""}, {"AuthMChapName", ""}, {"AuthMChapSecret", ""}}},
      {{"SyncWithPartner", "Synchronize"},
       {{"Mode", "SynchronizationType"}},
       "SynchronizerTargetName",
       {},
       {{"SynchronizationType", "full", "1"}, {"SynchronizationType", "fast", "2"}}},
      {{"NotSynchronizedPartners", "InitSynchronize"}, {}, "SynchronizerTargetName", {{"SynchronizationType", "4"}}},
      {{"ClearPartners", "InitSynchronize"}, {}, "SynchronizerTargetName", {{"SynchronizationType", "3"}}},
      {{"SyncFrom", "InitSynchronize"},
       {{"SynchType", "SynchronizationType"}},
       "SynchronizerTargetName",
       {{"SynchronizationType", "1"}}},
      {{"SyncFromSource", "InitSynchronize"}, {}, "SynchronizerTargetName", {{"SynchronizationType", "1"}}},
      // The module's requests on an image named by "-file".
      {.request = {"CheckHeader", "CheckHAHeader"}, .valueFrom = "file"},
      {.request = {"CheckOldHeader", "CheckOldHAHeader"}, .valueFrom = "file"},
      {.request = {"CreateImage", "CreateImage"}, .valueFrom = "file"},
  };
  return table;
}

const char* DispatcherName(const std::vector<NameAlias>& names, const char* name) {
  for (const NameAlias& alias : names) {
    if (ssc::EqualsNoCase(name, alias.client)) return alias.dispatcher;
  }
  return nullptr;
}

const char* DispatcherValue(const std::vector<ValueAlias>& values, const ssc::NameValuePair& pair) {
  for (const ValueAlias& alias : values) {
    if (ssc::EqualsNoCase(pair.name, alias.parameter) && pair.value != nullptr &&
        ssc::EqualsNoCase(pair.value, alias.client)) {
      return alias.dispatcher;
    }
  }
  return nullptr;
}

bool Names(const std::vector<ssc::NameValuePair>& pairs, const char* name) {
  for (const ssc::NameValuePair& pair : pairs) {
    if (ssc::EqualsNoCase(pair.name, name)) return true;
  }
  return false;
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
  ssc::NameValuePair* requestPair = nullptr;
  for (ssc::NameValuePair& pair : named) {
    if (const RequestAlias* alias = AliasOf(pair.name); alias != nullptr) {
      request = alias;
      requestPair = &pair;
      pair.name = alias->request.dispatcher;
    }
  }
  if (request == nullptr) return named;
  if (request->valueFrom != nullptr && (requestPair->value == nullptr || *requestPair->value == '\0')) {
    for (const ssc::NameValuePair& pair : named) {
      if (ssc::EqualsNoCase(pair.name, request->valueFrom)) requestPair->value = pair.value;
    }
  }
  const char* ownValue = requestPair->value;
  for (ssc::NameValuePair& pair : named) {
    if (const char* name = DispatcherName(request->parameters, pair.name); name != nullptr) pair.name = name;
    if (const char* value = DispatcherValue(request->values, pair); value != nullptr) pair.value = value;
  }
  if (request->ownValueAs != nullptr) named.push_back({request->ownValueAs, ownValue != nullptr ? ownValue : ""});
  for (const DefaultParameter& parameter : request->defaults) {
    if (!Names(named, parameter.name)) named.push_back({parameter.name, parameter.value});
  }
  return named;
}

}  // namespace duplane
