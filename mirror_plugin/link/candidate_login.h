// A login of this node's own to a partner's target beside every link, with credentials no link
// uses (yet), for one exchange: how a node learns whether the partner at the address its header
// names takes a secret before any link relies on it. Made of a secret with mutual CHAP, such a
// login also has the target prove that secret back, so a secret the partner does not hold (one
// whoever logged in under the partner's name offered) is refused at the login, at once, and
// nothing of the links changes. Safe from any thread; each call logs in and out on its own.
#pragma once

#include <cstdint>
#include <functional>

#include "mirror_plugin/link/transport/iscsi_transport.h"

namespace duplane {

class CHAPartnerISCSIDevice;

// Where such a login goes: the records of one of the partner's channels and the transport it
// logs in through.
struct CandidateLoginPlace {
  uint32_t transport_kind = 0;
  ConnParams connection{};
  uint8_t lun = 0;
  uint32_t timeout_seconds = 0;
};

// Logs in once to the target at `place` with `chap`, under an initiator session identifier no
// link uses (a link's session is never replaced by it), lets `exchange` send over the login and
// logs out. The login's error when it failed (1326 when the target refused the credentials or
// did not prove them back), else what `exchange` returned.
uint32_t ExchangeOverCandidateLogin(const CandidateLoginPlace& place, const CHAPAuthParams& chap,
                                    const std::function<uint32_t(CHAPartnerISCSIDevice&)>& exchange);

}  // namespace duplane
