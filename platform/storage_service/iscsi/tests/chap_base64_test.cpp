// CHAP values in the Base64 form through the shared table of the codec's callers.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/tests/base64_vectors.h"
#include "platform/storage_service/iscsi/chap.h"

namespace storage_service::iscsi {
namespace {

TEST(ChapBase64, TheSharedVectors) {
  for (const auto& v : os::testing::kBase64Vectors) {
    const auto bytes = DecodeChapValue("0b" + std::string(v.text));
    EXPECT_EQ(bytes.has_value(), v.chap) << v.what;
    if (bytes) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), v.bytes) << v.what;
    }
    EXPECT_EQ(DecodeChapValue("0B" + std::string(v.text)).has_value(), v.chap) << v.what;
  }
}

}  // namespace
}  // namespace storage_service::iscsi
