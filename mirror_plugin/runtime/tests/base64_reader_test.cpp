/*
 * Checks the Base64 decoder through a table of accepted and refused texts, then its argument and
 * buffer checks, and the helper that measures the leading valid run. The size argument works both
 * ways: it carries the buffer's capacity in and the decoded length out.
 */
#include "mirror_plugin/runtime/base64_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

TEST(Base64ReaderTest, DecodesGroupsPaddingAndWhiteSpace) {
  struct Case {
    const char* text;
    const char* bytes;  // null: refused with `error`
    int error;
  };
  const Case cases[] = {
      {"YWJj", "abc", 0},
      {"YWI=", "ab", 0},
      {"YQ==", "a", 0},
      {"YQ", nullptr, errno_value::kIllegalSequence},
      {"YWJjZA", nullptr, errno_value::kIllegalSequence},
      {"Y", nullptr, errno_value::kIllegalSequence},
      {"YW Jj\r\nZA==", "abcd", 0},
      {"\tYWJj ", "abc", 0},
      {"YWJj!garbage", "abc", 0},  // decoding stops at the end of the leading run
      {"YQ==YWJj", "a", 0},        // and at its first "="
      {"", "", 0},
  };
  for (const Case& c : cases) {
    uint8_t buffer[16] = {};
    // Set again for each case, since the previous decode replaced the capacity with its result
    // length.
    size_t size = sizeof buffer;
    errno = 0;
    const uint8_t* result = Base64Decode(c.text, buffer, &size);
    if (c.bytes == nullptr) {
      EXPECT_EQ(result, nullptr) << c.text;
      EXPECT_EQ(errno, c.error) << c.text;
    } else {
      // Success returns the caller's own buffer; a mismatch ends the test before the bytes are
      // compared.
      ASSERT_EQ(result, buffer) << c.text;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), c.bytes) << c.text;
    }
  }
}

TEST(Base64ReaderTest, RefusesMissingArgumentsAndShortBuffersBeforeWriting) {
  uint8_t buffer[2] = {0xEE, 0xEE};
  size_t size = sizeof buffer;
  errno = 0;
  // Four characters decode to three bytes, one more than fits. The 0xEE fill shows that not even
  // the first two were written.
  EXPECT_EQ(Base64Decode("YWJj", buffer, &size), nullptr);
  EXPECT_EQ(errno, errno_value::kArgumentTooBig);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(buffer[1], 0xEE);

  // A default string_view has a null data pointer and is refused, whereas the "" in the table
  // above is a valid empty text.
  EXPECT_EQ(Base64Decode(std::string_view(), buffer, &size), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(Base64Decode("YWJj", nullptr, &size), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST(Base64ReaderTest, TheValidLengthCountsAlphabetPaddingAndWhiteSpace) {
  // Four letters, one blank, two "=" and the newline make 8; the "*" ends the run.
  EXPECT_EQ(Base64ValidLength("YW Jj==\n*rest"), 8u);
  EXPECT_EQ(Base64ValidLength("*"), 0u);
  EXPECT_EQ(Base64ValidLength("a+/9"), 4u);
}

}  // namespace
}  // namespace duplane
