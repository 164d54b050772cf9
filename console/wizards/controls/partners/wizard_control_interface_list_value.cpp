// The value of the interfaces list: the chosen channels as the wizard's later steps read them.
#include <algorithm>

#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "foundation/network/address_text.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace {

namespace ct = channel_texts;
using Record = CInterfacesListReportRecord;

bool ContainsIgnoringCase(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& each) { return EqualsIgnoringCase(each, text); });
}

bool ShareNetwork(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  return std::any_of(first.begin(), first.end(),
                     [&](const std::string& network) { return ContainsIgnoringCase(second, network); });
}

std::string WithoutLast(std::string text) {
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

ZIZType* WizardControlInterfaceList::GetValueObject() {
  if (GetLogManager().IsTraceEnabled()) Dump();
  channels_.clear();
  for (InterfacesListNode& node : nodes_.all()) {
    node.syncNetworks.clear();
    node.asyncNetworks.clear();
    node.heartbeatNetworks.clear();
  }
  value_.Clear();
  WizardExecutionContext* context = GetExecutionContext();
  if (GetReport() == nullptr || context == nullptr) return &value_;
  std::string syncNetworks, heartbeatNetworks;
  CollectChannels(syncNetworks, heartbeatNetworks);
  // Without a channel nothing is written but the selection state: boxes the user cleared stay
  // clear on the next visit.
  if (channels_.empty()) {
    context->SetParameterValue(ct::kInterfaceListState, SelectionState());
    return &value_;
  }
  WritePartnerLists();
  const int consistency = allowAll_ ? 0 : Consistency(FailoverStrategy(context));
  if (!keepSyncNetworksInParam_.empty()) {
    context->SetParameterValue(keepSyncNetworksInParam_, "");
    if ((consistency & 1) == 0 && !syncNetworks.empty()) {
      context->SetParameterValue(keepSyncNetworksInParam_, ct::StoredNetworkList(syncNetworks));
    }
  }
  if (!keepHbNetworksInParam_.empty()) {
    context->SetParameterValue(keepHbNetworksInParam_, "");
    if ((consistency & 2) == 0 && !heartbeatNetworks.empty()) {
      context->SetParameterValue(keepHbNetworksInParam_, ct::StoredNetworkList(heartbeatNetworks));
    }
  }
  if (consistency == 0) value_.SetValueText("success");
  // Written also when it is empty: cleared boxes stay clear on the next visit.
  context->SetParameterValue(ct::kInterfaceListState, SelectionState());
  return &value_;
}

void WizardControlInterfaceList::CollectChannels(std::string& syncNetworks, std::string& heartbeatNetworks) {
  std::vector<std::string> used;
  for (const Record* row : Rows()) {
    const bool sync = row->Group(Record::kFirstGroupItem).IsChecked(0);
    const bool heartbeat = row->Group(Record::kSecondGroupItem).IsChecked(0);
    const bool async = row->Group(Record::kThirdGroupItem).IsChecked(0);
    if (!sync && !heartbeat && !async) continue;
    const std::string& host = row->GetText(Record::kHostItem);
    const std::string& address = row->GetText(Record::kAddressItem);
    const std::string& network = row->GetText(Record::kNetworkItem);
    InterfacesListNode* node = nodes_.FindMutable(host);
    if (sync || async) ct::AppendNetwork(syncNetworks, network);
    if (node != nullptr && sync) node->syncNetworks.push_back(network);
    if (node != nullptr && async) node->asyncNetworks.push_back(network);
    if (heartbeat) {
      ct::AppendNetwork(heartbeatNetworks, network);
      if (node != nullptr) node->heartbeatNetworks.push_back(network);
    }
    const auto found = interfaces_->find(host);
    if (found == interfaces_->end()) continue;
    int count = 0;
    for (const auto& [key, entry] : found->second) {
      if (!EqualsIgnoringCase(GetNetworkAddress(entry.address, entry.mask), network) ||
          !EqualsIgnoringCase(entry.address, address) ||
          std::find(used.begin(), used.end(), entry.address) != used.end()) {
        continue;
      }
      ++count;
      used.push_back(entry.address);
      const std::pair<bool, const char*> kinds[] = {
          {sync, ct::kSyncChannel}, {async, ct::kAsyncChannel}, {heartbeat, ct::kHeartbeatChannel}};
      for (const auto& [checked, kind] : kinds) {
        if (checked)
          channels_.push_back({host, entry.address, ct::ChannelDescriptor(network, kind, entry.port, count)});
      }
    }
  }
}

std::string WizardControlInterfaceList::HostOfReturnValue(const std::string& hostParameter) const {
  if (EqualsIgnoringCase(hostParameter, "none")) return nodes_.At(1).host;
  const WizardExecutionContext* context = GetExecutionContext();
  return context != nullptr ? context->GetParameterValue(hostParameter) : std::string();
}

void WizardControlInterfaceList::WritePartnerLists() {
  WizardExecutionContext* context = GetExecutionContext();
  LogManager& log = GetLogManager();
  // The lines that tell why a channel was passed over, with the console's extended trace only.
  const bool trace = log.IsTraceEnabled();
  for (const auto& [hostParameter, returnedValue] : *returnedValues_) {
    const std::string partner = HostOfReturnValue(hostParameter);
    const char partnerType = nodes_.Find(partner).type;
    std::string partnersList, ownList, previous;
    for (const ChannelValue& channel : channels_) {
      if (trace) log.LogInfo("1: \"%s\" \"%s\" \"%s\"", partner.c_str(), channel.host.c_str(), previous.c_str());
      if (partner.empty() || channel.host == partner) continue;
      if (channel.host == previous) {
        if (trace) log.LogInfo("2: Exclude");
        continue;
      }
      const char type = nodes_.Find(channel.host).type;
      const bool syncKind = channel.descriptor.find(":sync:") != std::string::npos ||
                            channel.descriptor.find(":heartbeat:") != std::string::npos;
      if (syncKind && !ct::AllowsSyncChannel(partnerType, type)) {
        if (trace) log.LogInfo("3: Skip ':sync:' %c %c", partnerType, type);
        continue;
      }
      if (channel.descriptor.find(":async:") != std::string::npos && !ct::AllowsAsyncChannel(partnerType, type)) {
        if (trace) log.LogInfo("4: Skip ':async:' %c %c", partnerType, type);
        continue;
      }
      const int number = ct::PartnerNumber(nodes_.Find(channel.host).id);
      ownList += FormatText("#p%d=%s;", number, OwnInterfacesToward(partner, channel.host).c_str());
      partnersList += FormatText("#p%d=%s;", number, PartnerInterfacesToward(partner, channel.host).c_str());
      if (trace) log.LogInfo("5: %s +++ %s", partnersList.c_str(), ownList.c_str());
      previous = channel.host;
    }
    context->SetParameterValue(returnedValue, WithoutLast(partnersList));
    const auto own = ownInterfaceValues_->find(returnedValue);
    context->SetParameterValue(own != ownInterfaceValues_->end() ? own->second : std::string(), WithoutLast(ownList));
  }
}

std::string WizardControlInterfaceList::OwnInterfacesToward(const std::string& partner, const std::string& host) {
  return InterfacesToward(partner, host, nodes_.Find(host).type, nodes_.Find(partner).type, false);
}

std::string WizardControlInterfaceList::PartnerInterfacesToward(const std::string& partner, const std::string& host) {
  return InterfacesToward(host, partner, nodes_.Find(partner).type, nodes_.Find(host).type, true);
}

// The channels of `channelsOf` that reach a network `interfacesOf` has (any with allow all), as
// a per-partner list's descriptors; the session counts of the hosts a ReturnValue names are set
// from the speed of the channel's interface when `countSessions` is set.
std::string WizardControlInterfaceList::InterfacesToward(const std::string& channelsOf, const std::string& interfacesOf,
                                                         char typeOfOther, char typeOfChannels, bool countSessions) {
  std::string list;
  if (channelsOf.empty()) return list;
  std::vector<std::string> used;
  const auto others = interfaces_->find(interfacesOf);
  const auto owners = interfaces_->find(channelsOf);
  WizardExecutionContext* context = GetExecutionContext();
  for (const ChannelValue& channel : channels_) {
    if (channel.host != channelsOf) continue;
    std::vector<std::string> fields;
    SplitString(channel.descriptor, fields, ":");
    if (fields.size() < 4) continue;
    std::string kind = fields[1];
    if (kind == ct::kAsyncChannel) {
      if (!ct::AllowsAsyncChannel(typeOfOther, typeOfChannels)) continue;
      kind = ct::PartnerListKind(kind);
    } else if (!ct::AllowsSyncChannel(typeOfOther, typeOfChannels)) {
      continue;
    }
    bool reaches = false;
    if (others != interfaces_->end()) {
      for (const auto& [key, entry] : others->second) {
        if (allowAll_ || EqualsIgnoringCase(GetNetworkAddress(entry.address, entry.mask), fields[0])) reaches = true;
      }
    }
    // An address is named once per kind: one that carries both synchronisation and heartbeat
    // is both channels of the partner (a server of one network has no other).
    const std::string seen = channel.address + ":" + kind;
    if (!reaches || std::find(used.begin(), used.end(), seen) != used.end()) continue;
    list += ct::ChannelDescriptor(channel.address, kind, fields[2], StrToInt(fields[3], 0)) + ",";
    used.push_back(seen);
    if (!countSessions || kind != ct::kSyncChannel || owners == interfaces_->end()) continue;
    const auto own = owners->second.find(channel.address);
    if (own == owners->second.end()) continue;
    for (const auto& [hostParameter, sessionCount] : *sessionCounts_) {
      if (HostOfReturnValue(hostParameter) == channelsOf && context != nullptr) {
        context->SetParameterValue(sessionCount, ct::SessionCount(own->second.number));
      }
    }
  }
  return WithoutLast(list);
}

int WizardControlInterfaceList::Consistency(int failover) const {
  if (nodes_.empty()) return 0;
  const InterfacesListNode& first = nodes_.At(0);
  for (size_t k = 1; k < nodes_.size(); ++k) {
    const InterfacesListNode& other = nodes_.At(k);
    int result = 0;
    if (first.type == ct::kAsynchronousNode || other.type == ct::kAsynchronousNode) {
      result = ShareNetwork(first.asyncNetworks, other.asyncNetworks) ? 0 : 1;
    } else if (first.type == ct::kWitnessNode) {
      result = ShareNetwork(first.syncNetworks, other.syncNetworks) ? 0 : 1;
    } else {
      if (!ShareNetwork(first.syncNetworks, other.syncNetworks)) result += 1;
      if (failover == 0 && !ShareNetwork(first.heartbeatNetworks, other.heartbeatNetworks)) result += 2;
    }
    if (result != 0) return result;
  }
  return 0;
}

void WizardControlInterfaceList::Dump() const {
  std::string dump = "--------------------WizardControlInterfaceList dump begin---------------------------------\r\n";
  if (GetReport() != nullptr) {
    dump += "View selection\r\n";
    for (const Record* row : Rows()) {
      dump +=
          FormatText("Host=%s address=%s mask=%s sync=%d async=%d HB=%d \r\n", row->GetText(Record::kHostItem).c_str(),
                     row->GetText(Record::kAddressItem).c_str(), row->GetText(Record::kNetworkItem).c_str(),
                     row->Group(Record::kFirstGroupItem).IsChecked(0) ? 1 : 0,
                     row->Group(Record::kThirdGroupItem).IsChecked(0) ? 1 : 0,
                     row->Group(Record::kSecondGroupItem).IsChecked(0) ? 1 : 0);
    }
    dump += "\r\nHost interfaces\r\n";
    for (const Record* row : Rows()) {
      const std::string& host = row->GetText(Record::kHostItem);
      dump += "Host=" + host + "\r\n";
      const auto found = interfaces_->find(host);
      if (found == interfaces_->end()) continue;
      for (const auto& [key, entry] : found->second) {
        dump += FormatText("IP=%s port=%s mask=%s speed=%lld \r\n", entry.address.c_str(), entry.port.c_str(),
                           entry.mask.c_str(), static_cast<long long>(entry.number));
      }
    }
  }
  dump += "--------------------WizardControlInterfaceList dump end-----------------------------------\r\n";
  GetLogManager().LogInfo("%s", dump.c_str());
}
