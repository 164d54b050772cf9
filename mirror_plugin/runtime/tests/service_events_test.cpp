#include "mirror_plugin/runtime/service_events.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

struct Received {
  uint32_t code = 0;
  uint32_t input_length = 0;
  uint16_t event = 0;
  uint8_t severity = 0;
  std::vector<std::string> texts;
  uint32_t answer = 0;
};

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
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_LE(row.severity, 3) << row.message_key;
    EXPECT_LE(row.argument_count, 4) << row.message_key;
    EXPECT_EQ(std::string(row.message_key).rfind("IDS_EVENT_", 0), 0u);
  }
  EXPECT_EQ(codes.size(), 132u);
  const ServiceEventRow* row = FindServiceEvent(0x309);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->message_key, "IDS_EVENT_HA_PARTNER_CONNECTION_ESTABLISHED");
  EXPECT_EQ(row->severity, 1);
  EXPECT_EQ(row->argument_count, 4);
}

TEST(ServiceEventsTest, ReportsTheRowsArgumentsThroughRequestThree) {
  Received received;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x303, {"dev1", "iqn.partner", "extra"}), 0);
  EXPECT_EQ(received.code, ssc::LV_CALLBACK_REPORT_EVENT);
  EXPECT_EQ(received.input_length, 24u + 2 * 8);
  EXPECT_EQ(received.event, 0x303);
  EXPECT_EQ(received.severity, 3);
  EXPECT_EQ(received.texts, (std::vector<std::string>{"dev1", "iqn.partner"}));

  Received short_of_texts;
  EXPECT_EQ(ReportServiceEvent(Callback, &short_of_texts, 0x30C, {"only one"}), 0);
  EXPECT_EQ(short_of_texts.texts, (std::vector<std::string>{"only one", "", ""}));
}

TEST(ServiceEventsTest, RefusalsAndCallbackFailuresGiveMinusOneWithErrno) {
  Received received;
  errno = 0;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x406, {}), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(ReportServiceEvent(nullptr, &received, 0x101, {}), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  received.answer = 87;
  EXPECT_EQ(ReportServiceEvent(Callback, &received, 0x101, {}), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

}  // namespace
}  // namespace duplane
