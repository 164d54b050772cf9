// The INQUIRY command of a mirrored device: the check of its CDB, the standard data and the
// vital product data pages 0x00 (supported pages), 0x80 (unit serial number) and 0x83 (device
// identification). The allocation length is the record's data transfer length on entry; the
// answer goes to the record's first data buffer, never past its size. Any thread; the routines
// touch only the record and the caller's data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssc {
struct LUMIVANE_SCSI_COMMAND;
}

namespace duplane {

inline constexpr size_t kStandardInquiryDataLength = 104;
inline constexpr size_t kEui64Length = 8;

// The vendor-specific designator that page 0x83 may carry after the EUI-64 one.
#pragma pack(push, 1)
struct CustomDesignator {
  uint8_t first[16];
  uint8_t second[16];
  uint16_t value16;
  uint8_t value8;
};
#pragma pack(pop)
static_assert(sizeof(CustomDesignator) == 35);

// The bytes an INQUIRY answer may take: its ALLOCATION LENGTH (CDB bytes 3 and 4) within the
// first data buffer (0 without one). An initiator may offer a longer transfer than it
// allocates, so the device makes this the record's data transfer length before it answers.
uint32_t InquiryAllocation(const ssc::LUMIVANE_SCSI_COMMAND& command);

// 0 when the CDB asks for something these handlers answer; otherwise CHECK CONDITION ILLEGAL
// REQUEST / INVALID FIELD IN CDB is in the record and the result is 0xC0000001.
uint32_t SscScsi_InquiryCheckParams(ssc::LUMIVANE_SCSI_COMMAND* command);

// Answers the INQUIRY: `inquiry_data` is the device's standard data (104 bytes), `eui64` its
// 8-byte identifier, `serial` its serial number text (four blanks when null or empty). 0 when
// answered, 0xC0000001 with CHECK CONDITION in the record otherwise.
uint32_t SscScsi_InquiryHandler(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                                const uint8_t* eui64, const char* serial);

// The same, with page 0x83 carrying `custom` as a second designator when one is given.
uint32_t SscScsi_InquiryHandlerEx(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                                  const uint8_t* eui64, const char* serial,
                                  const CustomDesignator* custom);

}  // namespace duplane
