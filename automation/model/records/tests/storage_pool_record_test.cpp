// Storage pool records from the elements of a pool list.
#include <gtest/gtest.h>

#include "automation/model/records/storage_pool.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

// Sizes are read from their leading digits, so "2048MB" gives 2048, while "many", which has none,
// gives 0. A missing child gives 0 or an empty text in the same way.
TEST(StoragePoolRecord, ChildTextsAndLeadingNumbers) {
  const struct {
    const char* element;
    const char* name;
    const char* path;
    int32_t size;
    int32_t free;
  } cases[] = {
      {"<StoragePool><StoragePoolName>images</StoragePoolName><StoragePoolPath>C:\\images</StoragePoolPath>"
       "<StoragePoolSizeMB>2048MB</StoragePoolSizeMB><StoragePoolFreeMB>512</StoragePoolFreeMB></StoragePool>",
       "images", "C:\\images", 2048, 512},
      {"<StoragePool><StoragePoolSizeMB>100</StoragePoolSizeMB></StoragePool>", "", "", 100, 0},
      {"<StoragePool><StoragePoolName></StoragePoolName><StoragePoolSizeMB>many</StoragePoolSizeMB></StoragePool>", "", "",
       0, 0},
      {"<response/>", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    const SharedPtr<lumivanex::StoragePoolDescriptor> pool = lumivanex::ParseStoragePool(Element(c.element));
    // Parsing never yields null in these cases, not even for an element of another name. A caller
    // that must tell a real pool from none has to look at the fields.
    ASSERT_NE(pool.Get(), nullptr) << c.element;
    EXPECT_EQ(pool->name, c.name) << c.element;
    EXPECT_EQ(pool->path, c.path) << c.element;
    EXPECT_EQ(pool->sizeMB, c.size) << c.element;
    EXPECT_EQ(pool->freeMB, c.free) << c.element;
  }
}

}  // namespace
