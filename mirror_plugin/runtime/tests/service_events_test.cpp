#include "mirror_plugin/runtime/service_events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>


namespace duplane {
namespace {

using Texts = std::vector<const char*>;

// The callback fills all fields but `answer`, which the test sets to choose what the callback
// returns. A `code` still at 0 shows that no call was made.
struct Received {
  uint32_t code = 0;
  uint32_t input_length = 0;
  uint16_t event = 0;
  uint8_t severity = 0;
  std::vector<std::string> texts;
  uint32_t answer = 0;
};

// Gets its Received through the context pointer. The texts are copied into strings, so the checks
// can run after the report has returned.
uint32_t Callback(void* context, uint32_t code, const void* input, uint32_t input_length, void*,
                  uint32_t, uint32_t*) {
  auto* received = static_cast<Received*>(context);
  received->code = code;
  received->input_length = input_length;
  const auto* report = static_cast<const ssc::EventReport*>(input);
  received->event = report->EventCode;
  received->severity = report->EventType;
  // The texts follow the record where its pointer says.
  EXPECT_EQ(static_cast<const void*>(report->Parameters),
            static_cast<const void*>(reinterpret_cast<const uint8_t*>(report) + 24));
  for (uint32_t i = 0; i < report->ParameterCount; ++i) {
    received->texts.emplace_back(report->Parameters[i]);
  }
  return received->answer;
}

TEST(ServiceEventsTest, CatalogueHasUniqueCodesAndSaneRows) {
  std::set<uint16_t> codes;
  for (const ServiceEventRow& row : ServiceEventCatalogue()) {
    // insert() reports false in `second` when the code is already in the set, so a duplicate row
    // fails here with its code.
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_LE(row.severity, 3) << row.message_key;
    EXPECT_LE(row.argument_count, 4) << row.message_key;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(row.message_key).rfind("IDS_EVENT_", 0), 0u);
  }
  // The exact size is pinned, so adding or removing a row means changing this number too.
  EXPECT_EQ(codes.size(), 132u);
  const ServiceEventRow* row = FindServiceEvent(0x309);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->message_key, "IDS_EVENT_HA_PARTNER_CONNECTION_ESTABLISHED");
  EXPECT_EQ(row->severity, 1);
  EXPECT_EQ(row->argument_count, 4);
}

// The row decides how many texts are sent: 0x303 takes two, so "extra" is dropped and the input is
// 24 + 2 * 8 = 40 bytes. 0x30C takes three, so the missing two arrive as empty strings, not as
// null pointers.
TEST(ServiceEventsTest, ReportsTheRowsArgumentsThroughRequestThree) {
  Received received;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x303, Texts{"dev1", "iqn.partner", "extra"}),
            0u);
  EXPECT_EQ(received.code, ssc::LV_CALLBACK_REPORT_EVENT);
  EXPECT_EQ(received.input_length, 24u + 2 * 8);
  EXPECT_EQ(received.event, 0x303);
  EXPECT_EQ(received.severity, 3);
  EXPECT_EQ(received.texts, (std::vector<std::string>{"dev1", "iqn.partner"}));

  Received short_of_texts;
  EXPECT_EQ(ReportServiceEvent(Callback, &short_of_texts, 0x30C, Texts{"only one"}), 0u);
  EXPECT_EQ(short_of_texts.texts, (std::vector<std::string>{"only one", "", ""}));
}

// 87 is the Win32 code ERROR_INVALID_PARAMETER, returned for the refused event code and for a null
// callback. A failure from the callback itself comes back unchanged, as 1627 does.
TEST(ServiceEventsTest, RefusalsAndCallbackFailuresGiveTheirCodes) {
  Received received;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x406, Texts{}), 87u);
  EXPECT_EQ(received.code, 0u);  // nothing reached the service
  EXPECT_EQ(ReportServiceEvent(nullptr, &received, 0x101, Texts{}), 87u);
  received.answer = 1627;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x101, Texts{}), 1627u);
}

// The record as the service reads it, byte by byte.
std::vector<uint8_t> g_record;
uint32_t CopyRecord(void*, uint32_t, const void* input, uint32_t length, void*, uint32_t,
                    uint32_t*) {
  const auto* bytes = static_cast<const uint8_t*>(input);
  g_record.assign(bytes, bytes + length);
  return 0;
}

// Joins eight bytes, lowest first. Each is widened before the shift, since shifting a 32-bit value
// by up to 56 would be undefined.
uint64_t Word64(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

// Layout checked here: event code in bytes 0 and 1, type in 2, address of the text array in 8 to
// 15, text count in 16 to 19, and from 24 on one 8-byte address per text. Four texts thus give 24
// + 32 = 56 bytes.
TEST(ServiceEventsTest, TheRecordByteForByte) {
  struct Case {
    uint16_t code;
    uint8_t type;
    uint32_t count;
    std::vector<const char*> texts;
  };
  const char* a = "iqn.target";
  const char* b = "heartbeat";
  const char* c = "127.0.0.2";
  const char* d = "iqn.partner";
  const Case cases[] = {
      {0x000, 0, 0, {}},            // the empty entry
      {0x108, 0, 0, {a}},           // the first test entry: no text taken
      {0x305, 1, 1, {a}},           // 773
      {0x30A, 2, 4, {a, b, c, d}},  // 778
      {0x30B, 3, 3, {a, nullptr}},  // 779 with texts left out
      {0x71C, 1, 2, {a, d, c}},     // the last row: the extra text ignored
  };
  for (const Case& t : cases) {
    g_record.clear();
    ASSERT_EQ(ReportServiceEvent(CopyRecord, nullptr, t.code, t.texts), 0u) << t.code;
    ASSERT_EQ(g_record.size(), 24u + 8 * t.count) << t.code;
    EXPECT_EQ(g_record[0] | g_record[1] << 8, t.code);
    EXPECT_EQ(g_record[2], t.type) << t.code;
    // The unused bytes must be zero, so no leftover memory goes out with the record.
    for (size_t i : {3, 4, 5, 6, 7, 20, 21, 22, 23})
      EXPECT_EQ(g_record[i], 0) << t.code << " " << i;
    EXPECT_EQ(g_record[16] | g_record[17] << 8 | g_record[18] << 16 | g_record[19] << 24, t.count);
    EXPECT_NE(Word64(g_record, 8), 0u);  // where the texts' addresses stood while it ran
    for (uint32_t i = 0; i < t.count; ++i) {
      // Follows the address after the report has returned, which needs the text to outlive the
      // call, as the string literals here do.
      const auto* text = reinterpret_cast<const char*>(Word64(g_record, 24 + 8 * i));
      // Both a text left out and a null one must arrive as "".
      const char* given = i < t.texts.size() && t.texts[i] != nullptr ? t.texts[i] : "";
      EXPECT_STREQ(text, given) << t.code << " text " << i;
    }
  }
}

}  // namespace
}  // namespace duplane
