// The session record of the plug-in's own (internal) commands: a session list with one entry
// whose initiator is "parent" and whose ISID is all ones.
#pragma once

#include <cstdint>

namespace ssc {
struct SessionInfoList;
}

namespace duplane {

// Allocates and fills the record (the initiator name follows it in the same block) and stores
// it in `*destination`. The receiver frees it with std::free. 0, or 0xC0000017 without memory;
// 0xC000000D for a null destination.
uint32_t SscPort_AllocateInternalSessionInfo(ssc::SessionInfoList** destination);

}  // namespace duplane
