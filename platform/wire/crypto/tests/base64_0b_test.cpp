// The "0b" form through the shared table of the Base64 codec's callers: the check accepts only
// whole padded groups, and what it accepts decodes to the table's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/os/tests/base64_vectors.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

TEST(Base64Value0b, TheSharedVectors) {
  for (const auto& v : os::testing::kBase64Vectors) {
    const std::string text = "0b" + std::string(v.text);
    EXPECT_EQ(IsBase64Value0b(text), v.form0b) << v.what;
    if (!v.form0b) continue;
    std::uint8_t out[16] = {};
    const std::size_t count = Base64Decode0b(text, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), count), v.bytes) << v.what;
    EXPECT_EQ(Base64Encode0b(v.bytes.data(), v.bytes.size()), text) << v.what;
  }
}

}  // namespace
