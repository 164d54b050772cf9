// The mirrored-device creation's partner descriptions (who a node's partners are, how it
// reaches them, their CHAP values, each pair's link secret and its priority) and the first
// synchronisation, started on the first node once every node exists.
#include <string.h>

#include <algorithm>
#include <string>
#include <cstdint>
#include <optional>
#include <vector>

#include "automation/model/plugins/ha_creation_run.h"
#include "automation/model/partner_channels/partner_channels.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/model/records/permission.h"
#include "control_client/link_secret.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/com/bstr.h"
#include "platform/os/clock.h"

namespace lumivanex {
namespace {

constexpr int kSyncAttempts = 30;
constexpr uint32_t kSyncRetryMs = 1000;

const char* const kPriorities[kNodeCount][2] = {
    {"#p0=0;#p1=1", "#p0=0;#p1=1;#p2=2"},
    {"#p0=1;#p1=0", "#p0=1;#p1=0;#p2=2"},
    {"", "#p0=2;#p1=0;#p2=1"},
};
constexpr char kNoLinkSecret[] = "The secret of the mirror's links cannot be made: the system has no random bytes";
const char* const kChannelRefusals[kNodeCount] = {
    "Bad synchronization or heartbeat channels parameters for first node.",
    "Bad synchronization or heartbeat channels parameters for second node.",
    "Bad synchronization or heartbeat channels parameters for third node.",
};

// The partners of a node in slots p1 and p2.
std::vector<int> Slots(const HACreationRun& run, int node) {
  std::vector<int> slots;
  for (int other = 0; other <= run.LastNode(); ++other) {
    if (other != node) slots.push_back(other);
  }
  return slots;
}

// "#p1=<p1's value>" and, with three nodes, ";#p2=<p2's value>".
template <class Of>
std::string PerSlot(const std::vector<int>& slots, Of of) {
  std::string text;
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    text.append(slot == 0 ? "#p1=" : ";#p2=").append(of(slots[slot]));
  }
  return text;
}

// The describing node's channel texts to its partners in slot order; nothing when they fail the
// check (the reply then holds why).
std::optional<std::vector<std::string>> CheckedChannels(HACreationRun& run, int node) {
  const std::string sync = run.FromNode(node, "SyncInterface");
  const std::string heartbeat = run.FromNode(node, "HBInterface");
  std::vector<std::string> channels;
  // Node numbers as the lists count them: 1, 2, 3.
  const std::vector<int> slots = node == 2 ? std::vector<int>{0, 1} : std::vector<int>{node == 0 ? 1 : 0, 2};
  for (int partner : slots) channels.push_back(BuildPartnerChannels(sync, heartbeat, partner + 1));
  const bool firstBad = channels[0] == "-1" || channels[0].empty();
  const bool secondBad = node == 2 ? channels[1] == "-1" || channels[1].empty() : run.threeNodes && channels[1] == "-1";
  if (firstBad || secondBad) {
    run.Refuse(kChannelRefusals[node]);
    return std::nullopt;
  }
  if (!run.threeNodes) channels.pop_back();
  return channels;
}

// The partner description of `node`; null (the reply holding why) when its channels fail the check.
com::Ptr<com::Instance<CParameters>> DescriptionCommand(HACreationRun& run, int node, const std::string& storageName,
                                                        const std::vector<std::string>& partnerTargets) {
  const std::optional<std::vector<std::string>> channels = CheckedChannels(run, node);
  if (!channels) return {};
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) {
    run.Refuse(kNoComObject);
    return {};
  }
  const std::vector<int> slots = Slots(run, node);
  size_t at = 0;
  std::string interfaces;
  for (const std::string& channel : *channels) interfaces.append(at++ == 0 ? "#p1=" : ";#p2=").append(channel);
  at = 0;
  std::string targets;
  for (const std::string& target : partnerTargets) targets.append(at++ == 0 ? "#p1=" : ";#p2=").append(target);
  command->SetCommandName("prepareHADevice");
  command->AppendParam("partnerVorlanset", NodeFiles(run, node).mirrorHeader);
  command->AppendParam("storageName", storageName);
  command->AppendParam("size", run.From("Size"));
  command->AppendParam("partnerPriority", kPriorities[node][run.threeNodes ? 1 : 0]);
  command->AppendParam("partnerTargetName", targets);
  command->AppendParam("haPartnerPort", "3260");
  command->AppendParam("syncStatus", "1");
  command->AppendParam("IsAutoSynchEnabled", run.FromNode(node, "AutoSynchEnabled"));
  command->AppendParam("haPartnerInterface", interfaces);
  command->AppendParam("SynchSessionsCount", run.From("syncSessionCount"));
  command->AppendParam("Offset", "0");
  command->AppendParam("AuthChapType", PerSlot(slots, [&](int p) { return ChapAuthenticationTypeText(run.ChapType(p)); }));
  for (const char* key : {"AuthChapLogin", "AuthChapPassword", "AuthMChapName", "AuthMChapSecret"}) {
    command->AppendParam(key, PerSlot(slots, [&](int p) { return run.FromNode(p, key); }));
  }
  // Each pair's own secret of its links, the same to both of its nodes: a partner is then taken
  // only on a session that proves it, from the mirror's first moment on.
  for (int p : slots) {
    if (run.LinkSecret(node, p).empty()) {
      run.Refuse(kNoLinkSecret);
      return {};
    }
  }
  command->AppendParam("linkSecret", PerSlot(slots, [&](int p) { return run.LinkSecret(node, p); }));
  command->AppendParam("CacheMode", run.From("CacheMode"));
  command->AppendParam("CacheSizeMB", run.From("CacheSizeMB"));
  return command;
}

}  // namespace

HACreationRun::~HACreationRun() {
  for (auto& [pair, secret] : linkSecrets) explicit_bzero(secret.data(), secret.size());
}

const std::string& HACreationRun::LinkSecret(int a, int b) {
  std::string& secret = linkSecrets[{std::min(a, b), std::max(a, b)}];
  if (secret.empty()) secret = NewLinkSecret();
  return secret;
}

int LVHAPlugin::PrepareFirstNode(HACreationRun& run, const std::string& storageName) {
  std::vector<std::string> partnerTargets;
  for (int node = 1; node <= run.LastNode(); ++node) partnerTargets.push_back(run.TargetName(node));
  const auto command = DescriptionCommand(run, 0, storageName, partnerTargets);
  if (!command.get()) return kRefused;
  run.reply.Reset();
  if (Send(*command.get(), run.reply) != 0) return kNotSent;
  return Judged(run.reply);
}

int LVHAPlugin::PreparePartnerNode(HACreationRun& run, int node, const std::string& storageName) {
  // The partners' targets do not all exist yet: their names are the ones chosen for them.
  std::vector<std::string> partnerTargets;
  for (int other : Slots(run, node)) partnerTargets.push_back(run.FromNode(other, "TargetNameParam"));
  const auto command = DescriptionCommand(run, node, storageName, partnerTargets);
  if (!command.get()) return kRefused;
  const HRESULT hr = run.partners[node]->ExecuteCommand(LUMIVANE_COMMAND, com::Bstr("").get(), command.get());
  if (FAILED(hr)) {
    run.reply.Reset();
    return hr;
  }
  return 0;
}

int LVHAPlugin::StartSynchronization(HACreationRun& run) {
  run.reply.Reset();
  run.reply.SetResultKey("InitSynchronize");
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return run.Refuse(kNoComObject);
  const std::string method = run.From("InitializationMethod");
  const auto is = [&](const char* name) { return EqualsIgnoringCase(method, name); };
  int source = -1;
  if (method.empty() || is("NotSynchronize")) {
    command->SetCommandName("notSyncDuplanes");
  } else if (is("Clear")) {
    command->SetCommandName("clearDuplanes");
  } else if (is("SyncFromFirst")) {
    source = 0;
  } else if (is("SyncFromSecond")) {
    source = 1;
  } else if (is("SyncFromThird")) {
    if (!run.threeNodes) {
      return run.Refuse("Cannot synchronize from third node because you created HA device on two nodes");
    }
    source = 2;
  } else {
    return run.Refuse("Bad parameter \"" + method + "\"");
  }
  command->AppendParam("deviceID", run.firstDeviceId);
  if (source >= 0) {
    command->SetCommandName("syncDuplanesFromSource");
    command->AppendParam("TargetName", run.TargetName(source));
  }
  for (int attempt = 1; attempt <= kSyncAttempts; ++attempt) {
    if (Send(*command.get(), run.reply) != 0) return kNotSent;
    if (run.reply.IsOK() && run.reply.GetResultValue() == "Completed") return 0;
    os::Sleep(kSyncRetryMs);
  }
  return run.Refuse(
      "Synchronization cannot be started because the nodes are not ready! Try to synchronize the nodes manually.");
}

}  // namespace lumivanex
