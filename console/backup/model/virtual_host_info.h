#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

// PARAM_OSQ_CLIENT_VHOST_INFO (1508 bytes), one virtual machine.
struct PARAM_OSQ_CLIENT_VHOST_INFO : backup_wire::Record<1508> {
  static constexpr std::size_t kHostTypeOffset = 0;
  static constexpr std::size_t kNameOffset = 4;
  static constexpr std::size_t kNameSpan = 260;
  static constexpr std::size_t kPathOffset = 264;
  static constexpr std::size_t kPathSpan = 260;
  static constexpr std::size_t kMachineIdOffset = 524;
  static constexpr std::size_t kMachineIdSpan = 64;
  static constexpr std::size_t kMachineKeyOffset = 588;
  static constexpr std::size_t kMachineKeySpan = 256;
  static constexpr std::size_t kIpOffset = 844;
  static constexpr std::size_t kIpSpan = 32;
  static constexpr std::size_t kOsOffset = 876;
  static constexpr std::size_t kOsSpan = 260;
  static constexpr std::size_t kStateOffset = 1136;
  static constexpr std::size_t kMemoryOffset = 1140;
  static constexpr std::size_t kHostNameOffset = 1148;
  static constexpr std::size_t kHostNameSpan = 64;
  static constexpr std::size_t kFullSizeOffset = 1212;
  static constexpr std::size_t kHardwareVersionOffset = 1220;
  static constexpr std::size_t kHardwareVersionSpan = 288;
  // Host types.
  static constexpr uint32_t kHostHyperV = 2;
  static constexpr uint32_t kHostEsx = 10;
  static constexpr uint32_t kHostEsxVersioned = 11;
};

// One virtual machine of a Hyper-V or ESX server, with the id of the agent that reported it and,
// for an ESX machine, its ESX server. Never changes once its maker has set the agent id and the
// server; any thread may read it then.
class VirtualHostInfo : public PARAM_OSQ_CLIENT_VHOST_INFO {
 public:
  // Machine states (the field at 1136).
  static constexpr uint32_t kStateOnline = 2;
  static constexpr uint32_t kStateOffline = 3;
  static constexpr uint32_t kStatePaused = 0x8000;
  static constexpr uint32_t kStateSuspended = 0x8001;
  static constexpr uint32_t kStateStarting = 0x8002;
  static constexpr uint32_t kStateSnapshotting = 0x8006;
  static constexpr uint32_t kStatePausing = 0x8008;
  static constexpr uint32_t kStateResuming = 0x8009;

  // What OSQ_CLIENT_VM_CONTROL asks of a machine.
  enum VirtualMachineAction : uint32_t {
    kActionStart = 1,
    kActionStop = 2,
    kActionShutdown = 3,
    kActionReset = 4,
    kActionPause = 5,
    kActionSuspend = 6,
    kActionResume = 7,
    kActionRemove = 20,
  };

  explicit VirtualHostInfo(const PARAM_OSQ_CLIENT_VHOST_INFO& record)
      : PARAM_OSQ_CLIENT_VHOST_INFO(record) {}
  virtual ~VirtualHostInfo() = default;

  void SetAgentID(uint32_t agentId) { agentId_ = agentId; }
  uint32_t GetAgentID() const { return agentId_; }
  void SetHostID(const HostID& host) { host_ = host; }
  HostID GetHostID() const { return host_; }

  uint32_t GetHostType() const { return U32(kHostTypeOffset); }
  std::string GetName() const { return Text(kNameOffset, kNameSpan); }
  std::string GetPath() const { return Text(kPathOffset, kPathSpan); }
  std::string GetMachineID() const { return Text(kMachineIdOffset, kMachineIdSpan); }
  std::string GetMachineKey() const { return Text(kMachineKeyOffset, kMachineKeySpan); }
  std::string GetIPAddress() const { return Text(kIpOffset, kIpSpan); }
  std::string GetOS() const { return Text(kOsOffset, kOsSpan); }
  uint32_t GetState() const { return U32(kStateOffset); }
  uint32_t GetMemory() const { return U32(kMemoryOffset); }
  std::string GetHostName() const { return Text(kHostNameOffset, kHostNameSpan); }
  uint64_t GetFullSize() const { return U64(kFullSizeOffset); }
  std::string GetHardwareVersion() const {
    return Text(kHardwareVersionOffset, kHardwareVersionSpan);
  }

  // 1 for host type 2, 2 for host type 11, 0 for every other (also 10).
  int GetHypervisorKind() const;
  // "Hyper-V" for host type 2, "ESX" for 10 and 11, empty otherwise.
  std::string GetHypervisorName() const;
  // Machine name, "@", host name.
  std::string GetFullName() const;
  bool IsFullName(const std::string& text) const { return GetFullName() == text; }
  // True for every host type but 11; a type-11 machine needs "vmx-" and a version of 7 or more.
  bool IsSupported() const;
  // The localised caption of the state; "unsupported" for a machine that is not supported.
  std::string GetStateText() const;
  // The localised caption of an action; empty for values without one.
  static std::string GetActionText(uint32_t action);

 private:
  uint32_t agentId_ = 0;
  HostID host_;
};

using VirtualMachineList = std::vector<SharedPtr<VirtualHostInfo>>;
