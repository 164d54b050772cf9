#include "mirror_plugin/runtime/scsi_inquiry.h"

#include <algorithm>
#include <cstring>

#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

constexpr char kCheckParams[] = "SscScsi_InquiryCheckParams";
constexpr char kHandler[] = "SscScsi_InquiryHandler";

// CDB byte 1 and the page code in byte 2.
constexpr uint8_t kEvpd = 0x01;
constexpr uint8_t kCmdDt = 0x02;

constexpr uint8_t kPageSupported = 0x00;
constexpr uint8_t kPageSerialNumber = 0x80;
constexpr uint8_t kPageIdentification = 0x83;
constexpr uint8_t kPageBlockLimits = 0xB0;
constexpr uint8_t kPageThinProvisioning = 0xB2;

constexpr uint32_t kPageHeader = 4;
constexpr uint32_t kSupportedPagesLength = 10;
// The block characteristics page, answered by the device beside the block limits and logical
// block provisioning pages.
constexpr uint8_t kPageBlockCharacteristics = 0xB1;
// Page 0x83: the EUI-64 designator alone (16 bytes), or with the custom one (55 bytes).
constexpr uint32_t kIdentificationLength = 16;
constexpr uint32_t kIdentificationCustomLength = 55;
constexpr uint8_t kCodeSetBinary = 0x01;
constexpr uint8_t kDesignatorVendorSpecific = 0x00;
constexpr uint8_t kDesignatorEui64 = 0x02;

uint32_t Refuse(ssc::LUMIVANE_SCSI_COMMAND* command) {
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  return ssc::kStatusUnsuccessful;
}

// The room the answer may take: the allocation length, within the first data buffer.
uint32_t AnswerRoom(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const ssc::BufferDescriptor& buffer = command.m_DataBuffers.Buffers[0];
  return std::min(ssc::TransferLength(command), ssc::SizeOf(buffer));
}

uint8_t* AnswerBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr) {
    return nullptr;
  }
  return static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
}

void PutDesignator(uint8_t* at, uint8_t type, const uint8_t* bytes, uint8_t length) {
  at[0] = kCodeSetBinary;
  at[1] = type;  // association 0: the logical unit
  at[2] = 0;
  at[3] = length;
  std::memcpy(at + 4, bytes, length);
}

uint32_t AnswerSupportedPages(uint8_t* page, uint32_t room) {
  page[3] = kSupportedPagesLength - kPageHeader;
  if (room < kSupportedPagesLength) {
    LvTrace(kTraceWarningLevel, kTraceSscWarning, kHandler,
            "VPD_SUPPORTED_PAGES_PAGE: Buffer too small (%d).\n", int(room));
    return kPageHeader;
  }
  page[4] = kPageSupported;
  page[5] = kPageSerialNumber;
  page[6] = kPageIdentification;
  // An initiator sends UNMAP only to a device whose list names the pages of its limits.
  page[7] = kPageBlockLimits;
  page[8] = kPageBlockCharacteristics;
  page[9] = kPageThinProvisioning;
  return kSupportedPagesLength;
}

uint32_t AnswerSerialNumber(uint8_t* page, uint32_t room, const char* serial) {
  if (serial == nullptr || serial[0] == '\0') serial = "    ";
  // The page length counts the text and the zero byte after it; one byte holds it.
  const size_t text_length = std::min<size_t>(std::strlen(serial), 0xFE);
  const uint32_t page_length = static_cast<uint32_t>(text_length + 1);
  page[3] = static_cast<uint8_t>(page_length);
  if (room < page_length + kPageHeader) {
    LvTrace(kTraceWarningLevel, kTraceSscWarning, kHandler,
            "VPD_SERIAL_NUMBER_PAGE: Buffer too small (%d)\n", int(room));
    return kPageHeader;
  }
  std::memcpy(page + kPageHeader, serial, text_length);
  page[kPageHeader + text_length] = 0;
  return page_length + kPageHeader;
}

uint32_t AnswerIdentification(uint8_t* page, uint32_t room, const uint8_t* eui64,
                              const CustomDesignator* custom) {
  page[3] = static_cast<uint8_t>(
      (custom != nullptr ? kIdentificationCustomLength : kIdentificationLength) - kPageHeader);
  if (room < kIdentificationLength) {
    LvTrace(kTraceWarningLevel, kTraceSscWarning, kHandler,
            "VPD_IDENTIFICATION_PAGE: Buffer too small (%d)\n", int(room));
    return kPageHeader;
  }
  PutDesignator(page + kPageHeader, kDesignatorEui64, eui64, kEui64Length);
  if (custom == nullptr) return kIdentificationLength;
  if (room < kIdentificationCustomLength) {
    LvTrace(kTraceWarningLevel, kTraceSscWarning, kHandler,
            "VPD_IDENTIFICATION_PAGE: Buffer too small for custom descriptor (%u < %u)\n", room,
            kIdentificationCustomLength);
    return kIdentificationLength;
  }
  PutDesignator(page + kIdentificationLength, kDesignatorVendorSpecific,
                reinterpret_cast<const uint8_t*>(custom), sizeof(CustomDesignator));
  return kIdentificationCustomLength;
}

uint32_t Answer(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                const uint8_t* eui64, const char* serial, const CustomDesignator* custom) {
  if (command == nullptr) {
    LvTrace(kTraceAlways, kTraceSscAssert, kHandler, "pSsc\r\n");
    return ssc::kStatusUnsuccessful;
  }
  const uint32_t check = SscScsi_InquiryCheckParams(command);
  if (check != ssc::kStatusSuccess) return check;
  if (inquiry_data == nullptr) {
    LvTrace(kTraceAlways, kTraceSscAssert, kHandler, "pInquiryData\r\n");
    return ssc::kStatusUnsuccessful;
  }
  uint8_t* data = AnswerBuffer(*command);
  if (data == nullptr) {
    LvTrace(kTraceAlways, kTraceSscAssert, kHandler, "pSsc->m_DataBuffers.Buffers[0].Ptr\r\n");
    return ssc::kStatusUnsuccessful;
  }
  const uint32_t room = AnswerRoom(*command);
  const uint8_t* cdb = command->m_Cdb;
  if ((cdb[1] & kEvpd) == 0) {
    const uint32_t length = std::min<uint32_t>(room, kStandardInquiryDataLength);
    std::memcpy(data, inquiry_data, length);
    command->m_DataTransferLength = length;
    command->m_RequestStatus = ssc::kRequestSuccess;
    return ssc::kStatusSuccess;
  }
  const uint8_t page_code = cdb[2];
  LvTrace(kTraceWarningLevel, kTraceSscWarning, kHandler,
          "INQUIRY: VitalProductData page (0x%X)...\n", page_code);
  std::memset(data, 0, room);
  data[0] = inquiry_data[0];
  data[1] = page_code;
  command->m_RequestStatus = ssc::kRequestSuccess;
  uint32_t length = 0;
  switch (page_code) {
    case kPageSupported:
      length = AnswerSupportedPages(data, room);
      break;
    case kPageSerialNumber:
      length = AnswerSerialNumber(data, room, serial);
      break;
    case kPageIdentification: {
      static constexpr uint8_t kNoIdentifier[kEui64Length] = {};
      length = AnswerIdentification(data, room, eui64 != nullptr ? eui64 : kNoIdentifier, custom);
      break;
    }
    case kPageBlockLimits:
    case kPageThinProvisioning:
      LvTrace(kTraceErrorLevel, kTraceSscError, kHandler,
              "INQUIRY VPD page 0x%x is not implemented.\n", page_code);
      return Refuse(command);
    default:
      LvTrace(kTraceErrorLevel, kTraceSscError, kHandler,
              "INQUIRY VPD page 0x%x is not supported!\n", page_code);
      return Refuse(command);
  }
  command->m_DataTransferLength = length;
  return ssc::kStatusSuccess;
}

uint32_t TracedAnswer(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                      const uint8_t* eui64, const char* serial, const CustomDesignator* custom) {
  LvTrace(kTraceDetailLevel, kTraceSscEnter, kHandler, ">>\r\n");
  const uint32_t status = Answer(command, inquiry_data, eui64, serial, custom);
  LvTrace(kTraceDetailLevel, kTraceSscLeave, kHandler, "<<\r\n");
  return status;
}

}  // namespace

uint32_t InquiryAllocation(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    return 0;
  }
  const uint32_t allocation = uint32_t{command.m_Cdb[3]} << 8 | command.m_Cdb[4];
  return std::min(allocation, ssc::SizeOf(command.m_DataBuffers.Buffers[0]));
}

uint32_t SscScsi_InquiryCheckParams(ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (command == nullptr) {
    LvTrace(kTraceAlways, kTraceSscAssert, kCheckParams, "pSsc\r\n");
    return ssc::kStatusUnsuccessful;
  }
  const uint32_t allocation = command->m_DataTransferLength;
  const uint8_t flags = command->m_Cdb[1];
  const bool evpd = (flags & kEvpd) != 0;
  const bool cmddt = (flags & kCmdDt) != 0;
  const char* refusal = nullptr;
  if (allocation == 0) {
    refusal = "INQUIRY: zero length buffer!\n";
  } else if (!evpd && !cmddt) {
    if (command->m_Cdb[2] != 0) refusal = "INQUIRY: EVPD and CMDDT == 0 and PAGECODE != 0!\n";
  } else if (cmddt) {
    refusal = evpd ? "INQUIRY: both EVPD and CMDDT are non zero!\n"
                   : "INQUIRY: CMDDT is not supported!\n";
  } else if (allocation <= 3) {
    LvTrace(kTraceErrorLevel, kTraceSscError, kCheckParams, "Inquiry VPD: Buffer too small (%d)!\n",
            int(allocation));
    return Refuse(command);
  }
  if (refusal == nullptr) return ssc::kStatusSuccess;
  LvTrace(kTraceErrorLevel, kTraceSscError, kCheckParams, "%s", refusal);
  return Refuse(command);
}

uint32_t SscScsi_InquiryHandler(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                                const uint8_t* eui64, const char* serial) {
  return TracedAnswer(command, inquiry_data, eui64, serial, nullptr);
}

uint32_t SscScsi_InquiryHandlerEx(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* inquiry_data,
                                  const uint8_t* eui64, const char* serial,
                                  const CustomDesignator* custom) {
  return TracedAnswer(command, inquiry_data, eui64, serial, custom);
}

}  // namespace duplane
