// The return value that a storage method reports for each result code of a storage operation.

#include <gtest/gtest.h>

#include "cim_provider/classes/method_return_value.h"

namespace cimple {
namespace {

TEST(SetMethodReturnValue, MapsEachResultCodeToItsReturnValue) {
  const struct {
    int32_t result;
    uint32_t return_value;
  } cases[] = {
      {1, 4},   // failure: Failed
      {2, 5},   // invalid argument or missing instance: Invalid Parameter
      {3, 5},   // object not found: Invalid Parameter
      {5, 1},   // not supported: Not Supported
      {4, 4},   // codes no storage operation gives are failures too
      {0, 4},
      {-1, 4},
      {6, 4},   // the object already exists
  };
  for (const auto& c : cases) {
    Property<uint32_t> return_value;
    ASSERT_TRUE(return_value.null);
    SetMethodReturnValue(c.result, return_value);
    EXPECT_FALSE(return_value.null) << c.result;
    EXPECT_EQ(return_value.value, c.return_value) << c.result;
  }
}

}  // namespace
}  // namespace cimple
