// Fixed-format sense data and CHECK CONDITION answers written into the storage service's command
// records. The routines work on the caller's record and buffers only and may run on any thread;
// a null record or buffer is reported on the trace log and answered with 0 / false.
#pragma once

#include <cstdint>

namespace ssc {
struct LUMIVANE_SCSI_COMMAND;
}

namespace duplane {

inline constexpr uint8_t kAscNotReady = 0x04;
inline constexpr uint8_t kAscInvalidFieldInCdb = 0x24;
inline constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;

// Writes min(length, 18) bytes of fixed-format sense data (response code 0x70); a buffer shorter
// than 8 bytes gets nothing. Returns the bytes written.
uint8_t SscPort_BuildErrorSenseBuffer(uint8_t* sense, uint32_t length, uint8_t key, uint8_t asc,
                                      uint8_t ascq);

// Writes 18 bytes of sense data with ASC/ASCQ 0x0D/0x04 and `information` (big-endian) in bytes
// 3-6; the VALID bit stays clear. `sense` holds at least 18 bytes. Returns 18.
uint8_t SscPort_BuildErrorSenseBufferWithInfoField(uint8_t* sense, uint8_t key,
                                                   uint32_t information);

// Fails the command: request status 0x84, CHECK CONDITION, no data, the sense data in the
// record's sense buffer (its length field the capacity in, the bytes written out). True when
// sense bytes were written.
bool SscPort_BuildErrorSense(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t key, uint8_t asc,
                             uint8_t ascq);

// Writes sense data over the record's whole sense buffer (zeroed first; min(capacity, 18) bytes
// kept) and CHECK CONDITION. For NO SENSE and RECOVERED ERROR the request status is 0x81 and the
// transfer length stays; for every other key it is 0x84 and the transfer length becomes 0.
// Returns 1 (0 for a null record).
int SscScsi_SetSenseData(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t key, uint8_t asc,
                         uint8_t ascq);

// Copies ready-made sense data (at most the buffer's capacity) with CHECK CONDITION. NO SENSE and
// RECOVERED ERROR keep the data (request status 0x81), less the INFORMATION residue when the
// VALID bit is set (never below 0); other keys fail it (0x84, no data). False for a null record.
bool SscScsi_CopySenseData(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* sense,
                           uint32_t length);

}  // namespace duplane
