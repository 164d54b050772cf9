/*
 * Each function here turns a plain request into calls on the header code and hands back a code, a
 * flag or a serial. They share no state and can be called in any order; the ones that open a
 * document themselves do so read-only.
 */
#include "mirror_plugin/control/header_bridge.h"

#include <cstring>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/image_header_area.h"
#include "mirror_plugin/header/partner_info.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace duplane {

uint32_t CreateHeaderFile(const std::string& header_path, const ssc::NameValuePair* pairs,
                          uint32_t count) {
  return HAUtility::create_header(header_path.c_str(), pairs, count);
}

bool CheckHeaderFile(const std::string& header_path) {
  // The document validates what it opens: a header it opens read-only is a valid one.
  HeaderDocument document;
  const bool valid = document.Open(header_path.c_str(), true) == 0;
  if (valid) document.Close();
  return valid;
}

uint32_t ReadInnerHeaderSize(os::File& image, uint32_t* size) {
  *size = TaggedHeader_GetSize(&image);
  // Zero is the failure sign, so the code comes from the thread's last error, read straight after
  // the call before another one can replace it.
  return *size != 0 ? os::kErrorSuccess : os::ThreadError();
}

int CreateHeaderFromImage(os::File& image, const std::string& image_path,
                          const std::string& serial) {
  return static_cast<int>(create_header_from_image(
      &image, image_path.c_str(), serial.empty() ? nullptr : serial.c_str()));
}

std::string ReadRecordedSerialId(const std::string& path) {
  HeaderDocument header;
  if (header.Open(path.c_str(), true) != 0) return std::string();
  HeaderNodeList storages;
  if (header.ListDeviceStorages(storages) != 0 || storages.empty()) return std::string();
  const InquiryRecord identity = storages[0].GetInquiry();
  // The serial may fill its array with no ending zero, so the length is bounded by the array's
  // size.
  return std::string(identity.serial, strnlen(identity.serial, sizeof identity.serial));
}

uint32_t AddPartnersFromPairs(CHADevice& device, const ssc::NameValuePair* pairs, uint32_t count,
                              bool* parsed) {
  std::vector<Lv_Partner_Info> descriptions;
  const uint32_t result = Lv_Partner_Info::Parse(pairs, count, descriptions);
  *parsed = result == 0;
  // After a failed parse the device is left alone, and `*parsed` tells the caller whether the code
  // came from the parser or from AddPartner.
  return *parsed ? device.AddPartner(descriptions) : result;
}

}  // namespace duplane
