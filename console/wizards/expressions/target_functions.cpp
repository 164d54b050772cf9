// The functions that read the server's target list: target ids and new target and storage
// aliases that no target uses.
#include <algorithm>
#include <cstdint>

#include "console/model/configuration_manager.h"
#include "console/model/reply_response.h"
#include "console/model/target.h"
#include "console/services/options/options_application.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/server_lookup.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/node_list.h"

namespace {

std::vector<SharedPtr<Target>> TargetsOf(const std::string& targetList) {
  std::vector<SharedPtr<Target>> targets;
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, targetList);
  if (!response.IsValid()) return targets;
  const xml::XmlNodeList records = response.GetChildren("Target");
  for (int i = 0; i < records.GetCount(); ++i) {
    SharedPtr<Target> target = CreateTargetFromXml(records.GetItem(i));
    if (target.Get() != nullptr) targets.push_back(target);
  }
  return targets;
}

// A storage alias no target uses and no pool file has: A3 first when given, then the prefix
// with 1, 2, ... (at most kMostNameCandidates).
std::string GenerateUniqueAlias(const FunctionCall& call, const std::string& prefix) {
  call.Arg(1);
  const HostID server = CurrentServer(call);
  CLVResponse reply;
  if (!GetTargetList(server, reply)) return {};
  const std::string& targetList = reply.GetXmlText();
  const std::string preferred = call.Count() >= 3 ? call.Arg(3) : std::string();
  // The alias when it is free; empty when not; nothing when the connection was lost.
  auto tryAlias = [&](const std::string& alias) -> std::optional<std::string> {
    if (TargetExists(alias, targetList, call.Context())) return std::string();
    const std::optional<bool> exists = PoolFileExists(alias, call);
    if (!exists) return std::nullopt;
    return *exists ? std::string() : alias;
  };
  for (int i = 1; i <= kMostNameCandidates; ++i) {
    if (i == 1 && !preferred.empty()) {
      const auto free = tryAlias(preferred);
      if (!free) return {};
      if (!free->empty()) return *free;
    }
    const auto free = tryAlias(prefix + std::to_string(i));
    if (!free) return {};
    if (!free->empty()) return *free;
  }
  LogSearchEnd(call, prefix);
  return {};
}

OptionsApplication& ApplicationOptions() { return GetConfigurationManager().GetApplicationOptions(); }

}  // namespace

namespace expression_functions {

std::string GetTargetID(const FunctionCall& call) {
  const std::string name = call.Optional(1);
  CLVResponse reply;
  if (!GetTargetList(CurrentServer(call), reply)) return {};
  for (const SharedPtr<Target>& target : TargetsOf(reply.GetXmlText())) {
    if (EqualsIgnoringCase(target->GetName(), name)) return target->GetTargetId();
  }
  return {};
}

std::string GenerateTargetAlias(const FunctionCall& call) {
  const std::string prefix = call.Arg(1);
  const std::string preferred = call.Optional(2);
  const HostID server = CurrentServer(call);
  CLVResponse reply;
  if (!GetTargetList(server, reply)) return {};
  LogListFailure("target", server, reply);
  if (!preferred.empty() && !TargetExists(preferred, reply.GetXmlText(), call.Context())) {
    return preferred;
  }
  int64_t largest = 0;
  for (const SharedPtr<Target>& target : TargetsOf(reply.GetXmlText())) {
    const std::optional<int> suffix = NumericSuffix(target->GetAlias(), prefix);
    if (suffix && *suffix > largest) largest = *suffix;
  }
  return prefix + std::to_string(largest + 1);
}

std::string GenerateTargetAliasNumericSuffix(const FunctionCall& call) {
  call.Arg(1);
  const std::string base = call.Optional(2);
  const HostID server = CurrentServer(call);
  CLVResponse reply;
  if (!GetTargetList(server, reply)) return {};
  LogListFailure("target", server, reply);
  const std::string& targetList = reply.GetXmlText();
  if (!base.empty() && !TargetExists(base, targetList, call.Context())) return base;
  for (int i = 1; i <= kMostNameCandidates; ++i) {
    const std::string alias = base + "_" + std::to_string(i);
    if (!TargetExists(alias, targetList, call.Context())) return alias;
  }
  LogSearchEnd(call, base);
  return {};
}

std::string GenerateStorageAlias(const FunctionCall& call) {
  return GenerateUniqueAlias(call, ApplicationOptions().GetStorageAliasPrefix());
}

std::string GenerateL2CacheStorageAlias(const FunctionCall& call) {
  return GenerateUniqueAlias(call, ApplicationOptions().GetL2CacheAliasPrefix());
}

std::string GenerateVTLStorageAlias(const FunctionCall& call) {
  return GenerateUniqueAlias(call, ApplicationOptions().GetTapeLibraryAliasPrefix());
}

}  // namespace expression_functions
