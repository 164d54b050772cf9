/*
 * Builds a one-entry session list in a single heap block, with the initiator name placed directly
 * behind the list structure. Because the entry's name pointer leads into that same block, one free
 * releases both, and a copy of the structure must not outlive the block.
 */
#include "mirror_plugin/runtime/internal_session.h"

#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

uint32_t SscPort_AllocateInternalSessionInfo(ssc::SessionInfoList** destination) {
  if (destination == nullptr) {
    LvTrace(kTraceAlways, kTraceSscAssert, "SscPort_AllocateInternalSessionInfo",
            "ppExtensionSessionInfo\r\n");
    return ssc::kStatusInvalidParameter;
  }
  constexpr size_t kNameSize = sizeof ssc::kInternalInitiatorName;
  constexpr size_t kRecordSize = sizeof(ssc::SessionInfoList) + kNameSize;
  static_assert(kRecordSize == 95);
  // Zeroed memory matters here: fields not assigned below stay zero.
  auto* block = static_cast<uint8_t*>(std::calloc(1, kRecordSize));
  if (block == nullptr) return ssc::kStatusNoMemory;
  auto* record = reinterpret_cast<ssc::SessionInfoList*>(block);
  char* name = reinterpret_cast<char*>(block + sizeof(ssc::SessionInfoList));
  std::memcpy(name, ssc::kInternalInitiatorName, kNameSize);
  // Counts the list structure alone, leaving out the name bytes behind it.
  record->TotalLength = sizeof(ssc::SessionInfoList);
  record->Session.EntrySize = sizeof(ssc::SessionInfo);
  record->Session.EntryKind = ssc::kSessionEntry;
  std::memset(record->Session.Isid, 0xFF, sizeof record->Session.Isid);
  record->Session.InitiatorName = name;
  *destination = record;
  return ssc::kStatusSuccess;
}

}  // namespace duplane
