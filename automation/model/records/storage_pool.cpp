#include "automation/model/records/storage_pool.h"

#include "foundation/xml/element.h"

namespace lumivanex {

SharedPtr<StoragePoolDescriptor> ParseStoragePool(const xml::XmlElement& element) {
  SharedPtr<StoragePoolDescriptor> pool(new StoragePoolDescriptor);
  pool->name = element.GetChildText("StoragePoolName", "");
  pool->path = element.GetChildText("StoragePoolPath", "");
  pool->sizeMB = element.GetChildInt("StoragePoolSizeMB", 0);
  pool->freeMB = element.GetChildInt("StoragePoolFreeMB", 0);
  return pool;
}

}  // namespace lumivanex
