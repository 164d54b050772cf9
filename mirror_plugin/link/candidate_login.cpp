#include "mirror_plugin/link/candidate_login.h"

#include <atomic>

#include "mirror_plugin/link/partner_iscsi_device.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// The channels' devices take the identifiers 64 to 191 (their type times 64 and their id); such
// logins take the 64 above, in turn, so that a few side by side keep apart too.
constexpr uint8_t kFirstCandidateDeviceId = 192;
std::atomic<uint8_t> next_candidate{0};

}  // namespace

uint32_t ExchangeOverCandidateLogin(const CandidateLoginPlace& place, const CHAPAuthParams& chap,
                                    const std::function<uint32_t(CHAPartnerISCSIDevice&)>& exchange) {
  CHAPartnerISCSIDevice device;
  const uint8_t device_id = kFirstCandidateDeviceId | (next_candidate.fetch_add(1) & 63);
  if (const uint32_t made = device.Initialize(place.transport_kind, &place.connection, &chap, place.lun,
                                              place.timeout_seconds, device_id);
      made != os::kErrorSuccess) {
    return made;
  }
  uint32_t result = device.Connect();
  if (result == os::kErrorSuccess) {
    result = exchange(device);
    device.Disconnect();
  }
  device.Deinitialize();
  return result;
}

}  // namespace duplane
