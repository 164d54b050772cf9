// A partner's channels added and removed by the administrator: the header keeps a link for each
// channel, so that the next start of the device brings the same channels up.
#include <arpa/inet.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kSyncChannelSessions = 4;
constexpr uint32_t kHeartbeatChannelSessions = 1;

// The partner's peer endpoint of a link: false for a text that is no IPv4 address.
bool PeerEndpoint(const std::string& address, uint16_t port, Ipv4Endpoint* endpoint) {
  *endpoint = Ipv4Endpoint{};
  endpoint->family = kIpv4Family;
  endpoint->port = port;
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  endpoint->address = parsed.s_addr;
  return true;
}

// The connection of this device's channel to `partner` at `address`:`port`.
ConnParams ChannelConnection(const std::string& own, const std::string& partner,
                             const std::string& address, uint16_t port) {
  ConnParams connection{};
  CopyField(connection.szInitiatorName, own.c_str(), own.size() + 1);
  CopyField(connection.szTargetName, partner.c_str(), partner.size() + 1);
  CopyField(connection.szLocalIPAddress, "0.0.0.0", 8);
  CopyField(connection.szIPAddress, address.c_str(), address.size() + 1);
  connection.usPort = port;
  return connection;
}

// The CHAP record of a header login; the caller wipes it.
CHAPAuthParams ChapOfLogin(const AuthenticationInfo& login) {
  CHAPAuthParams chap{};
  if (login.type != kAuthenticationChap && login.type != kAuthenticationMutualChap) return chap;
  chap.ChapAuthType = login.type;
  CopyField(chap.szChapLogin, login.login.c_str(), login.login.size() + 1);
  CopyField(chap.szChapPassword, login.passwd.c_str(), login.passwd.size() + 1);
  if (login.type == kAuthenticationMutualChap) {
    CopyField(chap.szMChapInitiatorName, login.name.c_str(), login.name.size() + 1);
    CopyField(chap.szMChapInitiatorSecret, login.secret.c_str(), login.secret.size() + 1);
  }
  return chap;
}

}  // namespace

CHAPartnerNode* CHADevice::PartnerNamed(const std::string& name) {
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->Name() == name) return partner;
  }
  return nullptr;
}

HeaderNodeRef CHADevice::PartnerLinks(const std::string& partner) {
  if (!header_) {
    errno = ENOENT;
    return HeaderNodeRef();
  }
  HeaderNodeRef node = header_->GetNamedNode(partner.c_str(), false);
  if (node.empty()) return node;
  HeaderNodeRef storage = node.GetFirstNodeStorage();
  if (storage.empty()) return storage;
  return storage.GetTransport();
}

uint32_t CHADevice::AddPartnerInterface(const std::string& partner_name, uint32_t channel_type,
                                        const std::string& address, uint16_t port,
                                        uint32_t priority) {
  static const char kName[] = "CHADevice::AddPartnerInterface";
  FunctionTracer trace(kName);
  const uint32_t sessions =
      channel_type == HA_CHANNEL_TYPE_SYNC ? kSyncChannelSessions : kHeartbeatChannelSessions;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* partner = PartnerNamed(partner_name);
  Ipv4Endpoint peer{};
  // The header keeps a link's priority in 16 bits: a larger one would be stored as another.
  if (partner == nullptr || channel_type == 0 || priority > UINT16_MAX ||
      !PeerEndpoint(address, port, &peer)) {
    LogAlways("%s: EXITing with failure, invalid parameter(s) specified!", kName);
    return os::kErrorInvalidParameter;
  }
  HeaderNodeRef links = PartnerLinks(partner_name);
  HeaderNodeRef link;
  if (!links.empty()) {
    link = links.AddLink(channel_type == HA_CHANNEL_TYPE_SYNC ? kLinkData : kLinkControl,
                         static_cast<uint16_t>(priority), sessions, nullptr, &peer);
  }
  if (link.empty() || link.SaveUnlessDeferred() != 0) {
    LogAlways("%s: EXITing with failure, unable to acess the node descriptor (%d)!", kName, errno);
    if (!link.empty()) link.Remove();
    return os::kErrorFunctionFailed;
  }
  // The link stays only when the channel is up beside it.
  std::unique_ptr<AuthenticationInfo> login =
      header_->GetNamedNode(partner_name.c_str(), true).GetFirstNodeStorage().GetAuthentication();
  if (!login) {
    LogAlways("%s: EXITing with failure, unable to retrieved partner's authentication "
              "credentials from the header!",
              kName);
    link.Remove();
    return os::kErrorFunctionFailed;
  }
  // A partner that holds the link secret is reached with the link's credentials, as its other
  // channels are.
  std::optional<CHAPAuthParams> link_chap = LinkChapFor(partner_name);
  CHAPAuthParams chap = link_chap ? *link_chap : ChapOfLogin(*login);
  const uint32_t added =
      partner->AddChannel(channel_type, get_transport_type(), sessions,
                          ChannelConnection(TargetName(), partner_name, address, port), chap,
                          iscsi_send_timeout_s_, priority);
  WipeSecret(&chap, sizeof chap);
  if (link_chap) WipeSecret(&*link_chap, sizeof *link_chap);
  // A partner that must prove a secret this node lacks is reached by none of its channels yet.
  if (added == os::kErrorSuccess && !link_chap && partner->MustProveLink()) HoldLinksUntilPaired(partner);
  if (added != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, unable to add the %s channel to the %s partner node. "
              "Rollback!",
              kName, address.c_str(), partner_name.c_str());
    link.Remove();
    return added;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::RemovePartnerInterface(const std::string& partner_name, uint32_t channel_type,
                                           const std::string& address, uint16_t port) {
  static const char kName[] = "CHADevice::RemovePartnerInterface";
  FunctionTracer trace(kName);
  LV_ASSERT(!partner_name.empty() && !address.empty());
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* partner = PartnerNamed(partner_name);
  if (partner == nullptr) {
    LogAlways("%s: EXITing with failure, Partner node '%s' wasn't found!", kName,
              partner_name.c_str());
    return os::kErrorInvalidParameter;
  }
  CHAPartnerISCSIChannelManager* manager = partner->GetChannelManngerByType(channel_type);
  if (manager == nullptr) {
    LogAlways("%s: EXITing with failure, channel manager with type %u wasn't found!", kName,
              channel_type);
    return os::kErrorFunctionFailed;
  }
  HeaderNodeRef transport = PartnerLinks(partner_name);
  HeaderNodeList links;
  if (transport.empty() || transport.ListLinks(links, -1) != 0) {
    LogAlways("%s: EXITing with failure, unable to acess the node descriptor (%d)!", kName, errno);
    return os::kErrorFunctionFailed;
  }
  const ConnParams connection = ChannelConnection(TargetName(), partner_name, address, port);
  CHAPartnerISCSIChannel* channel = manager->GetChannelByConnParams(&connection);
  if (channel == nullptr) {
    LogAlways("%s: EXITing with failure, channel with current conn params wasn't found!", kName);
    return os::kErrorNotFound;
  }
  Ipv4Endpoint peer{};
  PeerEndpoint(address, port, &peer);
  // Every link of the channel's kind to that address goes: a channel added twice is one
  // channel. The other kind's link to the same address is another channel and stays.
  const int32_t kind = channel_type == HA_CHANNEL_TYPE_SYNC ? kLinkData : kLinkControl;
  for (HeaderNodeRef& link : links) {
    const Ipv4Endpoint linked = link.GetPeer();
    if (link.GetType() != kind || linked.port != peer.port || linked.address != peer.address) continue;
    if (link.Remove() != 0) {
      LogAlways("%s: EXITing with failure, unable to remove a link from the header!", kName);
      return os::kErrorFunctionFailed;
    }
  }
  return partner->RemoveChannel(channel_type, channel);
}

}  // namespace duplane
