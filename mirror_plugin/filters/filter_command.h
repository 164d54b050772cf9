// The SCSI command records that a filter builds for commands of its own: zero-filled, 132 in
// m_Length, 1 in the own-record byte, one data buffer (or none) and a sense buffer of at least
// 18 bytes, for the device's executor to run. Pure functions, any thread.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class SscScsiCommandExecutorEx;

// The operation codes that more than one filter looks for.
inline constexpr uint8_t kOpInquiry = 0x12;
inline constexpr uint8_t kOpCompareAndWrite = 0x89;

// Makes `*command` a record for `cdb_length` CDB bytes (the CDB itself is the caller's), moving
// `length` bytes in `direction` (ssc::kDataIn or ssc::kDataOut) through `data` (no buffer when
// null or `length` is 0), with its sense in `sense` of `sense_length` bytes. The record's buffer
// list points into the record itself: build it where it is used, never copy it.
void InitFilterCommand(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t cdb_length,
                       uint32_t direction, void* data, uint32_t length, uint8_t* sense,
                       uint8_t sense_length);

// Makes `*own` a READ or WRITE of `count` blocks from `lba` (the 10-byte form while the LBA's
// upper half is 0, else the 16-byte one) that carries the client's session, so that it passes
// the device's filters and checks as the client's; its sense goes to `sense`, 18 bytes.
void InitClientsOwnCommand(ssc::LUMIVANE_SCSI_COMMAND* own, const ssc::LUMIVANE_SCSI_COMMAND& client,
                           bool write, uint64_t lba, uint32_t count, void* data, uint32_t length,
                           uint8_t* sense);
// Runs such a command through `executor`: true when it moved `length` bytes; otherwise the
// client's command is answered from what went wrong (never GOOD), logged under `who`.
bool RunClientsOwnCommand(SscScsiCommandExecutorEx* executor, ssc::LUMIVANE_SCSI_COMMAND* own,
                          ssc::LUMIVANE_SCSI_COMMAND* client, const char* who, uint32_t length);
// The most bytes one such command moves where a client's command is carried out as several
// (WRITE SAME, ORWRITE), and the alignment mask of the buffer they move through.
inline constexpr uint32_t kOwnCommandChunkBytes = 256 * 1024;
inline constexpr uint32_t kOwnCommandAlignmentMask = 511;

// Whether `command` ended in CHECK CONDITION with at least 8 bytes of sense data.
bool EndedWithSense(const ssc::LUMIVANE_SCSI_COMMAND& command);
// The sense key, ASC and ASCQ of such a command (0 where the sense is shorter).
uint8_t SenseKeyOf(const ssc::LUMIVANE_SCSI_COMMAND& command);
uint8_t AscOf(const ssc::LUMIVANE_SCSI_COMMAND& command);
uint8_t AscqOf(const ssc::LUMIVANE_SCSI_COMMAND& command);
// Answers the command as done: request status success with SCSI status GOOD.
void SetGood(ssc::LUMIVANE_SCSI_COMMAND* command);

}  // namespace duplane
