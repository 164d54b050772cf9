#include "console/backup/model/virtual_host_info.h"

#include <cstdlib>

#include "console/services/localization/localization_manager.h"

int VirtualHostInfo::GetHypervisorKind() const {
  switch (GetHostType()) {
    case kHostHyperV:
      return 1;
    case kHostEsxVersioned:
      return 2;
    default:
      return 0;
  }
}

std::string VirtualHostInfo::GetHypervisorName() const {
  switch (GetHostType()) {
    case kHostHyperV:
      return "Hyper-V";
    case kHostEsx:
    case kHostEsxVersioned:
      return "ESX";
    default:
      return std::string();
  }
}

std::string VirtualHostInfo::GetFullName() const { return GetName() + "@" + GetHostName(); }

bool VirtualHostInfo::IsSupported() const {
  if (GetHostType() != kHostEsxVersioned) return true;
  static constexpr char kVersionMark[] = "vmx-";
  const std::string version = GetHardwareVersion();
  const std::size_t mark = version.find(kVersionMark);
  if (mark == std::string::npos) return false;
  // Read as the C library's text-to-integer conversion reads it (0 without leading digits), with
  // strtol's bounds instead of atoi's undefined overflow.
  return std::strtol(version.c_str() + mark + sizeof(kVersionMark) - 1, nullptr, 10) >= 7;
}

std::string VirtualHostInfo::GetStateText() const {
  const char* key = "IDS_VIRTUAL_MACHINE_STATE_UNKNOWN";
  if (!IsSupported()) {
    key = "IDS_VIRTUAL_MACHINE_STATE_UNSUPPORTED";
  } else {
    switch (GetState()) {
      case kStateOnline: key = "IDS_VIRTUAL_MACHINE_STATE_ONLINE"; break;
      case kStateOffline: key = "IDS_VIRTUAL_MACHINE_STATE_OFFLINE"; break;
      case kStatePaused: key = "IDS_VIRTUAL_MACHINE_STATE_PAUSED"; break;
      case kStateSuspended: key = "IDS_VIRTUAL_MACHINE_STATE_SUSPENDED"; break;
      case kStateStarting: key = "IDS_VIRTUAL_MACHINE_STATE_STARTING"; break;
      case kStateSnapshotting: key = "IDS_VIRTUAL_MACHINE_STATE_SNAPSHOTTING"; break;
      case kStatePausing: key = "IDS_VIRTUAL_MACHINE_STATE_PAUSING"; break;
      case kStateResuming: key = "IDS_VIRTUAL_MACHINE_STATE_RESUMING"; break;
      default: break;
    }
  }
  return GetLocalizationManager().GetText(key);
}

std::string VirtualHostInfo::GetActionText(uint32_t action) {
  const char* key = nullptr;
  switch (action) {
    case kActionStart: key = "IDS_VIRTUAL_MACHINE_ACTION_START"; break;
    case kActionStop: key = "IDS_VIRTUAL_MACHINE_ACTION_STOP"; break;
    case kActionShutdown: key = "IDS_VIRTUAL_MACHINE_ACTION_SHUTDOWN"; break;
    case kActionReset: key = "IDS_VIRTUAL_MACHINE_ACTION_RESET"; break;
    case kActionPause: key = "IDS_VIRTUAL_MACHINE_ACTION_PAUSE"; break;
    case kActionSuspend: key = "IDS_VIRTUAL_MACHINE_ACTION_SUSPEND"; break;
    case kActionResume: key = "IDS_VIRTUAL_MACHINE_ACTION_RESUME"; break;
    default: return std::string();
  }
  return GetLocalizationManager().GetText(key);
}
