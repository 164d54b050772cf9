// CReceiveRODTokenInfoOperation: one RECEIVE ROD TOKEN INFORMATION. It finds the token operation
// of the CDB's list identifier and answers its status, counters, the sense of an incomplete copy
// and, for a finished POPULATE TOKEN, the ROD token. Made for one command and run at once on the
// command's thread; a client's query (release flag set) lets a finished operation go once it has
// been reported, a partner's leaves it for the client that asks on that node.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class CCopyManager;
class SscScsiCommandExecutorEx;

inline constexpr uint8_t kServiceActionReceiveRodTokenInfo = 0x07;
inline constexpr uint32_t kRodTokenInfoHeaderLength = 56;

class CReceiveRODTokenInfoOperation {
 public:
  CReceiveRODTokenInfoOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                                const SscScsiCommandExecutorEx* executor, CCopyManager* manager,
                                bool release)
      : m_pSsc(command), executor_(executor), manager_(manager), release_(release) {}
  virtual ~CReceiveRODTokenInfoOperation() = default;
  CReceiveRODTokenInfoOperation(const CReceiveRODTokenInfoOperation&) = delete;
  CReceiveRODTokenInfoOperation& operator=(const CReceiveRODTokenInfoOperation&) = delete;

  // Answers the command (GOOD with the response, or INVALID FIELD IN CDB): 1.
  virtual uint32_t Execute();

 private:
  ssc::LUMIVANE_SCSI_COMMAND* const m_pSsc;
  const SscScsiCommandExecutorEx* const executor_;  // whose operations it reports
  CCopyManager* const manager_;
  const bool release_;
};

}  // namespace duplane
