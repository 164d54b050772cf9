// The device header operations that device creation and the module's control requests call,
// in one place: making a new header from creation pairs, checking a header file, making a
// header for an image that has none, reading the size of the header area inside an image, and
// adding the partners that pairs describe. They call the header document's operations; callers
// depend only on these declarations. Safe from any thread for different paths.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage_service/plugin_api/name_value.h"

namespace os {
class File;
}

namespace duplane {

class CHADevice;

// A new header for the device the pairs describe, at `header_path` (the ".lvdsk" file, or the
// image path it is derived from): 0; 13 invalid partner description; 87 incomplete parameters;
// 1804 invalid header type; 6628 no room on the snapshots storage; another code otherwise.
uint32_t CreateHeaderFile(const std::string& header_path, const ssc::NameValuePair* pairs,
                          uint32_t count);

// True when the header file opens read-only and its content is valid.
bool CheckHeaderFile(const std::string& header_path);

// The size of the header area at the start of the open image: 0 with `*size`; 1168 when the
// image has none; another system error when it cannot be read.
uint32_t ReadInnerHeaderSize(os::File& image, uint32_t* size);

// Makes the header of the image at `image_path` when it has none yet: 0 also when its ".lvdsk"
// file exists; else a Windows error code (negative for a failure without one).
int CreateHeaderFromImage(os::File& image, const std::string& image_path,
                          const std::string& serial);

// The serial id that the header of the device at `path` (its image, or the header file itself)
// records for the device's storage; empty when there is no such header or it records none.
std::string ReadRecordedSerialId(const std::string& path);

// Reads the partner descriptions the pairs carry and, when they read (`*parsed`), adds them to
// the device: CHADevice::AddPartner's result.
uint32_t AddPartnersFromPairs(CHADevice& device, const ssc::NameValuePair* pairs, uint32_t count,
                              bool* parsed);

}  // namespace duplane
