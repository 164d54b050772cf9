/*
 * Classifies an initiator by texts inside its name and checks separately whether a target's
 * devices list it as a mirror partner. The caller passes the result of that check to
 * InitiatorIconId, which uses it only when none of the known texts matches.
 */
#include "console/pages/storage/initiator_icon.h"

#include "console/model/device.h"
#include "console/model/target.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr uint32_t kInitiatorIcon = 277;
constexpr uint32_t kBackupInitiatorIcon = 278;
constexpr uint32_t kPartnerIcon = 279;

// Looks at the first match only and is case-sensitive. In "iqn.1991-05.com.microsoft:host1" the
// text ".microsoft" is found at index 15, so it counts; a match at index 0 gives false even if the
// text occurs again later.
bool HoldsAfterStart(const std::string& text, const char* part) {
  const std::size_t at = text.find(part);
  return at != std::string::npos && at > 0;
}

}  // namespace

uint32_t InitiatorIconId(const std::string& name, bool partner) {
  if (HoldsAfterStart(name, ".microsoft")) return kInitiatorIcon;
  if (HoldsAfterStart(name, ".dravolin")) return kBackupInitiatorIcon;
  if (HoldsAfterStart(name, "com.vmware:esx")) return kInitiatorIcon;
  return partner ? kPartnerIcon : kInitiatorIcon;
}

bool IsMirrorPartnerOf(const Target& target, const std::string& name) {
  for (const SharedPtr<Device>& device : *target.GetDevices()) {
    if (device.Get() == nullptr) continue;
    if (EqualsIgnoringCase(device->GetParameter("ha_partner_node1_target_name"), name) ||
        EqualsIgnoringCase(device->GetParameter("ha_partner_node2_target_name"), name)) {
      return true;
    }
  }
  return false;
}
