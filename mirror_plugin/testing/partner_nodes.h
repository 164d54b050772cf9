// Partner nodes for the tests of the device core, its tasks and its command handling: a real
// node without portals (no command reaches its partner: every send fails as undelivered), or
// with a synchronisation portal (and a heartbeat one) on a scripted partner over the user-mode
// initiator library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "platform/os/error.h"

namespace duplane::testing {

// A node the test asked for could not be made (on a loaded machine: one of its threads could
// not be started). Thrown rather than handing back null, which the callers put straight into a
// device's partner list, where the next walk of the list dereferenced it; gtest reports it as a
// failure of the test, with its reason.
class PartnerNodeNotMade : public std::runtime_error {
 public:
  PartnerNodeNotMade(const std::string& name, os::ErrorCode error)
      : std::runtime_error("the partner node '" + name + "' could not be made: " +
                           os::SystemErrorDescription(error)) {}
};

// A node of `type` named `name` for `device` with priority `id` unless `priority` is given; the
// device's list takes the returned reference. Never null: throws PartnerNodeNotMade instead.
inline CHAPartnerNode* PartnerNodeFor(HAPartnerNodeOwner* device, uint32_t id, uint32_t type,
                                      const std::string& name, uint16_t sync_port = 0,
                                      const std::string& address = "127.0.0.1",
                                      uint16_t heartbeat_port = 0, uint32_t timeout_seconds = 15,
                                      int64_t priority = -1) {
  Lv_Partner_Info description(name.c_str());
  description.node_type = type;
  description.priority = priority < 0 ? id : static_cast<uint32_t>(priority);
  if (sync_port != 0) {
    ChannelAddress portal;
    address.copy(portal.partner_address, sizeof portal.partner_address - 1);
    portal.partner_port = sync_port;
    description.sync_channels.push_back(portal);
  }
  if (heartbeat_port != 0) {
    ChannelAddress portal;
    address.copy(portal.partner_address, sizeof portal.partner_address - 1);
    portal.partner_port = heartbeat_port;
    description.heartbeat_channels.push_back(portal);
  }
  CHAPartnerNode* node = CHAPartnerNode::Create(device, id, 512, 2048, 1, timeout_seconds,
                                                kTransportInitiatorLibrary, &description);
  if (node == nullptr) throw PartnerNodeNotMade(name, os::ThreadError());
  return node;
}

// A partner node without portals held for a test's scope.
class PartnerHold {
 public:
  PartnerHold(HAPartnerNodeOwner* device, uint32_t id, const std::string& name, uint32_t type = 1)
      : node_(PartnerNodeFor(device, id, type, name)) {}
  ~PartnerHold() {
    if (node_ != nullptr) node_->dereference();
  }
  PartnerHold(const PartnerHold&) = delete;
  PartnerHold& operator=(const PartnerHold&) = delete;
  operator CHAPartnerNode*() const { return node_; }
  CHAPartnerNode* operator->() const { return node_; }

 private:
  CHAPartnerNode* node_;
};

}  // namespace duplane::testing
