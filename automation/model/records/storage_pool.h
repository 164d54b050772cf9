// A storage pool of a storage server: where it keeps its images and how much room is there.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

namespace lumivanex {

// A plain record, unchanged once read; shared through SharedPtr.
struct StoragePoolDescriptor {
  std::string name;
  std::string path;
  int32_t sizeMB = 0;
  int32_t freeMB = 0;
};

// The pool of `element`: the texts of its children "StoragePoolName" and "StoragePoolPath"
// (empty when missing) and the leading numbers of "StoragePoolSizeMB" and "StoragePoolFreeMB"
// (0 when missing or not a number).
SharedPtr<StoragePoolDescriptor> ParseStoragePool(const xml::XmlElement& element);

}  // namespace lumivanex
