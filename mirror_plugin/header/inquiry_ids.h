// The completion of a device's SCSI identity before it is written: default vendor, product and
// revision texts, and the serial number, EUI-64 or NAA identifier derived from each other (or
// from the host's name and the time) when missing. Safe from any thread.
#pragma once

#include "mirror_plugin/header/header_records.h"

namespace duplane {

inline constexpr char kDefaultVendor[] = "LUMIVANE";
inline constexpr char kDefaultProduct[] = "LUMIVANE        ";
inline constexpr char kDefaultRevision[] = "0001";

// 0; -1 when a new EUI-64 is needed and the host's DNS name cannot be read (the texts are filled
// then, the identifiers and serial stay empty).
int CompleteInquiryIds(InquiryRecord& record);

}  // namespace duplane
