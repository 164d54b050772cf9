/*
 * Checks the encoding of name-value pairs and device listings in flat buffers. The records hold
 * pointers to texts that lie in the same buffer, so the readers have to check each pointer against
 * the buffer's bounds. The tests write, read back and compare, then feed the readers buffers that
 * are cut short or forged. Length arguments go both ways: capacity in, used or needed size out.
 */
#include "platform/storage_service/plugin_api/pair_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ssc {
namespace {

TEST(PairCodecTest, AnswerRoundTripsAndReportsTheLengthItNeeds) {
  const Pairs pairs = {{"Path", "/data/a.img"}, {"Type", "image"}, {"Empty", ""}};
  // 4 pair slots of 16 bytes, then the six texts with their terminators.
  const uint32_t needed = 4 * 16 + (5 + 12) + (5 + 6) + (6 + 1);

  // Without a buffer and with length 0 the call only asks for the size, here 64 + 17 + 11 + 7 = 99
  // bytes. The fourth slot is the null pair that ends the list.
  uint32_t length = 0;
  EXPECT_EQ(WriteAnswer(pairs, nullptr, &length), kStatusBufferTooSmall);
  EXPECT_EQ(length, needed);

  // One byte too few must fail as a whole and still report the full size.
  std::vector<char> buffer(needed - 1);
  length = needed - 1;
  EXPECT_EQ(WriteAnswer(pairs, buffer.data(), &length), kStatusBufferTooSmall);
  EXPECT_EQ(length, needed);

  // Ten spare bytes of filler show whether the writer goes past the length it reports.
  buffer.assign(needed + 10, '\x7f');
  length = uint32_t(buffer.size());
  ASSERT_EQ(WriteAnswer(pairs, buffer.data(), &length), kStatusSuccess);
  EXPECT_EQ(length, needed);
  // The reader gets the length just written, not the buffer's capacity.
  EXPECT_EQ(ReadAnswer(buffer.data(), length), pairs);
  EXPECT_EQ(buffer[needed], '\x7f') << "wrote past what it reported";
}

TEST(PairCodecTest, DeviceEntryAndListRoundTrip) {
  const DeviceListing a{"disk1", {{"file", "/x/1.img"}, {"readonly", "no"}}};
  const DeviceListing b{"disk2", {}};

  std::vector<char> buffer(1024);
  uint32_t length = uint32_t(buffer.size());
  ASSERT_EQ(WriteDeviceEntry(a, buffer.data(), &length), kStatusSuccess);
  auto entry = ReadDeviceEntry(buffer.data(), length);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "disk1");
  EXPECT_EQ(entry->pairs, a.pairs);

  // The previous call replaced the capacity with the size it used, so it is set again before the
  // buffer is reused.
  length = uint32_t(buffer.size());
  ASSERT_EQ(WriteDeviceList({a, b}, buffer.data(), &length), kStatusSuccess);
  auto list = ReadDeviceList(buffer.data(), length);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].pairs, a.pairs);
  // A device without pairs must keep its place and name in the list.
  EXPECT_EQ((*list)[1].name, "disk2");
  EXPECT_TRUE((*list)[1].pairs.empty());

  // An empty list is one all-zero entry.
  length = 16;
  ASSERT_EQ(WriteDeviceList({}, buffer.data(), &length), kStatusSuccess);
  EXPECT_EQ(length, 16u);
  // Even an empty list needs its 16 bytes, and a smaller buffer is told so.
  length = 8;
  EXPECT_EQ(WriteDeviceList({}, buffer.data(), &length), kStatusBufferTooSmall);
  EXPECT_EQ(length, 16u);
}

TEST(PairCodecTest, ReadersRefusePointersOutsideTheBuffer) {
  std::vector<char> buffer(256);
  uint32_t length = uint32_t(buffer.size());
  ASSERT_EQ(WriteAnswer({{"Name", "value"}}, buffer.data(), &length), kStatusSuccess);

  // Cut before the texts: the pair points past the end.
  EXPECT_FALSE(ReadAnswer(buffer.data(), 20));
  // A text without its terminator inside the buffer.
  EXPECT_FALSE(ReadAnswer(buffer.data(), length - 1));
  // A pointer elsewhere in memory.
  static const char outside[] = "elsewhere";
  // The array is complete and ends with a null pair, so the only ground for refusal is that the
  // texts lie outside it.
  NameValuePair forged[2] = {{outside, outside}, {nullptr, nullptr}};
  EXPECT_FALSE(ReadAnswer(forged, sizeof forged));
}

// A null value is found and reads as an empty text, which differs from a missing name. The pair
// named "after" lies within the count of 4 but behind the null name, so it is never reached.
TEST(PairCodecTest, FindValueIgnoresCaseAndStopsAtANullName) {
  const NameValuePair pairs[] = {
      {"Buffering", "yes"}, {"ReadOnly", nullptr}, {nullptr, nullptr}, {"after", "end"}};
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"buffering", "yes"}, {"BUFFERING", "yes"}, {"readonly", ""}, {"after", nullptr},
      {"missing", nullptr},
  };
  for (const Case& c : cases) {
    const char* value = FindValue(pairs, 4, c.name);
    if (c.expected == nullptr) {
      EXPECT_EQ(value, nullptr) << c.name;
    } else {
      ASSERT_NE(value, nullptr) << c.name;
      EXPECT_STREQ(value, c.expected) << c.name;
    }
  }
  EXPECT_EQ(FindValue(pairs, 1, "ReadOnly"), nullptr) << "read past the count";
  EXPECT_EQ(CopyPairs(pairs, 4), (Pairs{{"Buffering", "yes"}, {"ReadOnly", ""}}));
}

}  // namespace
}  // namespace ssc
