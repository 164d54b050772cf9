// The tag of the log lines about the partner links' secrets (never the secrets themselves).
#pragma once

namespace duplane {

inline constexpr char kLinkSecretTag[] = "PartnerLinkSecret";

}  // namespace duplane
