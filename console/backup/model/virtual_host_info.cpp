/*
 * Turns the raw fields of a virtual machine record into what the console shows: hypervisor kind
 * and name, full name, and localised captions. Host type steers most of it, and IsSupported comes
 * before the state, so an unsupported machine never shows its real state. State and action
 * captions share one table lookup that yields text keys, which the localization manager then
 * resolves. Nothing here changes the record.
 */
#include "console/backup/model/virtual_host_info.h"

#include <cstdlib>

#include "console/services/localization/localization_manager.h"

// Host type 10 gives 0 here although GetHypervisorName calls it "ESX", so kind 2 does not cover
// every ESX machine.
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

// IsFullName compares against exactly this form, for example "web01@hv01", so a change to the
// separator also changes which texts match.
std::string VirtualHostInfo::GetFullName() const { return GetName() + "@" + GetHostName(); }

bool VirtualHostInfo::IsSupported() const {
  if (GetHostType() != kHostEsxVersioned) return true;
  static constexpr char kVersionMark[] = "vmx-";
  const std::string version = GetHardwareVersion();
  // The mark may stand anywhere in the text, and the digits after its first occurrence count.
  // "vmx-13" gives 13 and passes; "vmx-04" is read in base 10 as 4 and fails.
  const std::size_t mark = version.find(kVersionMark);
  if (mark == std::string::npos) return false;
  // Read as the C library's text-to-integer conversion reads it (0 without leading digits), with
  // strtol's bounds instead of atoi's undefined overflow.
  return std::strtol(version.c_str() + mark + sizeof(kVersionMark) - 1, nullptr, 10) >= 7;
}

namespace {

struct Caption {
  uint32_t value;
  const char* key;
};

// A state without a row here is shown with the "unknown" caption, so a new state constant needs a
// row too.
constexpr Caption kStateCaptions[] = {
    {VirtualHostInfo::kStateOnline, "IDS_VIRTUAL_MACHINE_STATE_ONLINE"},
    {VirtualHostInfo::kStateOffline, "IDS_VIRTUAL_MACHINE_STATE_OFFLINE"},
    {VirtualHostInfo::kStatePaused, "IDS_VIRTUAL_MACHINE_STATE_PAUSED"},
    {VirtualHostInfo::kStateSuspended, "IDS_VIRTUAL_MACHINE_STATE_SUSPENDED"},
    {VirtualHostInfo::kStateStarting, "IDS_VIRTUAL_MACHINE_STATE_STARTING"},
    {VirtualHostInfo::kStateSnapshotting, "IDS_VIRTUAL_MACHINE_STATE_SNAPSHOTTING"},
    {VirtualHostInfo::kStatePausing, "IDS_VIRTUAL_MACHINE_STATE_PAUSING"},
    {VirtualHostInfo::kStateResuming, "IDS_VIRTUAL_MACHINE_STATE_RESUMING"},
};

// kActionRemove has no row, so GetActionText returns an empty string for it.
constexpr Caption kActionCaptions[] = {
    {VirtualHostInfo::kActionStart, "IDS_VIRTUAL_MACHINE_ACTION_START"},
    {VirtualHostInfo::kActionStop, "IDS_VIRTUAL_MACHINE_ACTION_STOP"},
    {VirtualHostInfo::kActionShutdown, "IDS_VIRTUAL_MACHINE_ACTION_SHUTDOWN"},
    {VirtualHostInfo::kActionReset, "IDS_VIRTUAL_MACHINE_ACTION_RESET"},
    {VirtualHostInfo::kActionPause, "IDS_VIRTUAL_MACHINE_ACTION_PAUSE"},
    {VirtualHostInfo::kActionSuspend, "IDS_VIRTUAL_MACHINE_ACTION_SUSPEND"},
    {VirtualHostInfo::kActionResume, "IDS_VIRTUAL_MACHINE_ACTION_RESUME"},
};

// The key of `value` in the table; `missing` when it has none.
template <std::size_t N>
const char* KeyOf(const Caption (&table)[N], uint32_t value, const char* missing) {
  // The first match wins, so each value should appear once in a table.
  for (const Caption& caption : table) {
    if (caption.value == value) return caption.key;
  }
  return missing;
}

}  // namespace

std::string VirtualHostInfo::GetStateText() const {
  // Support is tested first: an online type-11 machine with "vmx-04" reads as unsupported, not as
  // online.
  const char* key = IsSupported()
                        ? KeyOf(kStateCaptions, GetState(), "IDS_VIRTUAL_MACHINE_STATE_UNKNOWN")
                        : "IDS_VIRTUAL_MACHINE_STATE_UNSUPPORTED";
  return GetLocalizationManager().GetText(key);
}

std::string VirtualHostInfo::GetActionText(uint32_t action) {
  // Null marks an action without a caption, and the manager is then not asked for a text.
  const char* key = KeyOf(kActionCaptions, action, nullptr);
  return key != nullptr ? GetLocalizationManager().GetText(key) : std::string();
}
