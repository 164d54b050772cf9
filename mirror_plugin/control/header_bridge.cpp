// The least forms of the header operations: a header file with the document's root, checked by
// loading it; the header area found by its signature. The header document's own creation and
// validation replace the bodies here, nothing else.
#include "mirror_plugin/control/header_bridge.h"

#include <cstring>

#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/xml_document.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr size_t kHeaderPage = 4096;
constexpr uint64_t kLeastImageWithArea = 1048576;
constexpr char kAreaSignature[] = "LUMIVANE";
constexpr size_t kAreaSizeOffset = 36;

bool HeaderPathOf(const std::string& path, std::string* header) {
  if (IsHeaderPath(path.c_str())) {
    *header = path;
    return true;
  }
  char derived[kHeaderPathCapacity + 1];
  if (MakeHeaderPath(derived, path.c_str()) != 0) return false;
  *header = derived;
  return true;
}

bool Exists(const std::string& windows_path) {
  const os::HostPath host = os::ToHostPath(windows_path);
  os::FileInfo info;
  return host && os::QueryFileInfo(host.path, &info) == os::kErrorSuccess;
}

}  // namespace

uint32_t CreateHeaderFile(const std::string& header_path, const ssc::NameValuePair* pairs,
                          uint32_t count) {
  if (ssc::FindValue(pairs, count, "file") == nullptr ||
      ssc::FindValue(pairs, count, "size") == nullptr) {
    return os::kErrorInvalidParameter;
  }
  std::string header;
  if (!HeaderPathOf(header_path, &header)) return os::kErrorInvalidParameter;
  XmlDocPtr document = NewHeaderXmlDocument();
  if (!document || SaveXmlDocument(document.get(), header.c_str()) < 0) {
    return os::kErrorFunctionFailed;
  }
  return os::kErrorSuccess;
}

bool CheckHeaderFile(const std::string& header_path) {
  return static_cast<bool>(LoadXmlDocument(header_path.c_str()));
}

uint32_t ReadInnerHeaderSize(const os::File& image, uint32_t* size) {
  *size = 0;
  if (!image.IsOpen()) return os::kErrorInvalidParameter;
  uint64_t bytes = 0;
  if (image.Size(&bytes) != os::kErrorSuccess || bytes < kLeastImageWithArea) {
    return os::kErrorFileInvalid;
  }
  uint8_t page[kHeaderPage];
  size_t done = 0;
  const os::ErrorCode error = image.ReadAt(0, page, sizeof page, &done);
  if (error != os::kErrorSuccess) return error;
  if (done < sizeof page || std::memcmp(page, kAreaSignature, sizeof kAreaSignature) != 0) {
    return os::kErrorNotFound;
  }
  std::memcpy(size, page + kAreaSizeOffset, sizeof *size);
  return os::kErrorSuccess;
}

int CreateHeaderFromImage(const os::File& image, const std::string& image_path,
                          const std::string&) {
  std::string header;
  if (!HeaderPathOf(image_path, &header)) return os::kErrorInvalidParameter;
  if (Exists(header)) return 0;
  // Converting an image's own header area needs the header document's creation operations.
  uint32_t area = 0;
  const uint32_t error = ReadInnerHeaderSize(image, &area);
  if (error != os::kErrorSuccess) return static_cast<int>(error);
  return area == 0 ? static_cast<int>(os::kErrorNotFound)
                   : static_cast<int>(os::kErrorNotSupported);
}

uint32_t AddPartnersFromPairs(CHADevice&, const ssc::NameValuePair*, uint32_t, bool* parsed) {
  // The partner description text is read by the header's description parser.
  *parsed = false;
  return os::kErrorInvalidData;
}

}  // namespace duplane
