// A device core whose answers a test sets: the results of the operations the control requests
// call, and the device information it reports.
#pragma once

#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/partner_info.h"

namespace duplane::testing {

// Overrides hand back what a test stored in the fields, write down their arguments as text, or do
// both. No lock guards the fields, so a test sets them before it makes the call it wants to check.
class FakeDevice final : public CHADevice {
 public:
  // The device's threads call the overrides below until the device stops them.
  ~FakeDevice() override { StopThreadsAndPartners(); }
  uint32_t result = 0;  // of every operation below
  // Written through the `d` pointer of the operations that have one, even when `result` reports a
  // failure.
  uint32_t detail = 0;
  // The identifier that CreateUserSnapshot and KestrinMountAll give out, also written whatever
  // `result` is.
  uint64_t command_id = 0;
  DeviceInformation information;
  std::vector<SnapshotRecord> snapshots;
  ChapRecord chap;  // the last one given
  std::vector<uint32_t> partners_removal;  // the last four flags of the partners' removal
  // The last call of the operations that take what a request names, as "Operation(arguments)".
  std::string last_call;

  uint32_t GetDeviceInformation(DeviceInformation* out) override {
    *out = information;
    // Does not use `result`, so a test can make the operations fail while the device information
    // stays readable.
    return 0;
  }
  uint32_t InitialSynchronization(uint32_t type, uint32_t, const std::string& synchronizer, uint32_t* d,
                                  bool remove_data) override {
    // The type comes first here and the synchronizer second, the reverse of
    // SynchronizeCurrentNode: type 1 from iqn.p reads "InitialSynchronization(1,iqn.p)". The
    // unnamed second argument leaves no trace in the text.
    last_call = "InitialSynchronization(" + std::to_string(type) + "," + synchronizer +
                (remove_data ? ",remove data" : "") + ")";
    *d = detail;
    return result;
  }
  uint32_t SynchronizeCurrentNode(const std::string& synchronizer, uint32_t type, uint32_t) override {
    last_call = "SynchronizeCurrentNode(" + synchronizer + "," + std::to_string(type) + ")";
    return result;
  }
  uint32_t SetSynchronizationDelay(uint32_t milliseconds, bool) override {
    last_call = "SetSynchronizationDelay(" + std::to_string(milliseconds) + ")";
    return result;
  }
  uint32_t Resize(uint64_t size) override {
    last_call = "Resize(" + std::to_string(size) + ")";
    return result;
  }
  uint32_t Reserve(uint64_t size) override {
    last_call = "Reserve(" + std::to_string(size) + ")";
    return result;
  }
  // Every partner and interface change, in order, as "Operation(arguments)".
  std::vector<std::string> partner_changes;
  // Adds one entry for each description, so a call with two partners leaves two entries and a call
  // with an empty list leaves none.
  uint32_t AddPartner(const std::vector<Lv_Partner_Info>& descriptions) override {
    for (const Lv_Partner_Info& node : descriptions) {
      std::string channels;
      // Sync channels come before heartbeat channels in one joined text; the two sizes written
      // below, such as 1+2, tell where the first kind ends.
      for (const auto* list : {&node.sync_channels, &node.heartbeat_channels}) {
        for (const ChannelAddress& channel : *list) {
          channels += std::string(channels.empty() ? "" : " ") + channel.partner_address + ":" +
                      std::to_string(channel.partner_port) + ":" + std::to_string(channel.priority);
        }
      }
      partner_changes.push_back("AddPartner(" + node.target_name + "," + std::to_string(node.priority) + "," +
                                std::to_string(node.sync_channels.size()) + "+" +
                                std::to_string(node.heartbeat_channels.size()) + "," + channels + ")");
    }
    return result;
  }
  // Goes to `partner_changes` and not to `last_call`, so a request that makes several changes can
  // be checked for their order.
  uint32_t AddPartnerInterface(const std::string& partner, uint32_t type, const std::string& address, uint16_t port,
                               uint32_t priority) override {
    partner_changes.push_back("AddPartnerInterface(" + partner + "," + std::to_string(type) + "," + address + ":" +
                              std::to_string(port) + ":" + std::to_string(priority) + ")");
    return result;
  }
  uint32_t RemovePartnerInterface(const std::string& partner, uint32_t type, const std::string& address,
                                  uint16_t port) override {
    partner_changes.push_back("RemovePartnerInterface(" + partner + "," + std::to_string(type) + "," + address + ":" +
                              std::to_string(port) + ")");
    return result;
  }
  uint32_t GetDisksInfo(void*, uint32_t) override {
    last_call = "GetDisksInfo()";
    // Fixed, unlike the operations that return `result`; the buffer is left unwritten.
    return 1;
  }
  uint32_t SetCHAPAuthParamsForPartner(const std::string& partner, const ChapRecord& record) override {
    // The whole record is kept because the text below shows just its type and login; a test of its
    // other fields has to look at `chap`.
    chap = record;
    last_call = "SetCHAPAuthParamsForPartner(" + partner + "," + std::to_string(record.type) + "," +
                std::string(record.login) + ")";
    return result;
  }
  // The inputs are ignored and `last_call` stays as it was.
  uint32_t CreateUserSnapshot(uint8_t, uint32_t, const std::string&, const std::string&,
                              uint64_t* id, uint32_t* d) override {
    *id = command_id;
    *d = detail;
    return result;
  }
  uint32_t GetAsyncTaskStatus(uint64_t, uint32_t* d) override {
    *d = detail;
    return result;
  }
  uint32_t GetUserSnapshotsList(std::vector<SnapshotRecord>* out, bool, bool) override {
    *out = snapshots;
    return result;
  }
  uint32_t KestrinMountAll(uint64_t* id, uint32_t* d) override {
    *id = command_id;
    *d = detail;
    return result;
  }
  uint32_t MountUserSnapshot(uint32_t, const std::string&) override { return result; }
  uint32_t SendDeleteTargetDevicesToPartners(uint32_t target, uint32_t devices, uint32_t stored_data,
                                             uint32_t service_data) override {
    // Replaces the earlier flags, in parameter order: a removal of target and stored data alone
    // leaves {1, 0, 1, 0}.
    partners_removal = {target, devices, stored_data, service_data};
    return result;
  }
};

}  // namespace duplane::testing
