#pragma once

// The naming authority of every iSCSI qualified name the project makes: the storage service's
// targets, the initiator service's node name, the console's generated names. It sits in the
// lowest layer so that each of them, and the foundation below the console, takes it from here.
namespace os {

inline constexpr char kIqnNamingAuthority[] = "iqn.2026-12.local.lumivane";

}  // namespace os
