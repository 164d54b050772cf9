#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/services/options/performance_counters_storage.h"
#include "console/services/options/performance_options.h"
#include "foundation/values/host_id/host_id.h"
#include "options_test_support.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

using options_testing::LoadFrom;
using options_testing::Saved;

bool SameSettings(const PerformanceChartSettings& a, const PerformanceChartSettings& b) {
  return a.deviceChart == b.deviceChart && a.period == b.period && a.counter == b.counter &&
         a.type == b.type && a.device == b.device && a.target == b.target;
}

TEST(PerformanceOptions, ChartSettingsRoundTripPerServer) {
  PerformanceOptions section;
  section.EnsureDefaults();
  EXPECT_TRUE(SameSettings(section.GetHostSettings("10.0.0.1:3261"),
                           PerformanceChartSettings{false, 0, 0, 0, "", "server"}));

  LoadFrom(section,
           R"(<performance><host name="A:3261"><option PerformanceCounter="2"/></host>)"
           R"(<host name="B:3261"><option isTarget="0" PerformanceDevice="disk1" )"
           R"(PerformanceTarget="iqn.t1" PerformancePeriod="1" PerformanceType="1"/></host>)"
           R"(<host name="C:3261"><option isTarget="abc"/></host>)"
           R"(<host name="D:3261"/></performance>)");
  EXPECT_TRUE(SameSettings(section.GetHostSettings("A:3261"),
                           PerformanceChartSettings{false, 0, 2, 0, "", "server"}));
  EXPECT_TRUE(SameSettings(section.GetHostSettings("B:3261"),
                           PerformanceChartSettings{true, 1, 0, 1, "disk1", "iqn.t1"}));
  EXPECT_TRUE(section.GetHostSettings("C:3261").deviceChart) << "no number reads as 0";
  EXPECT_EQ(Saved(section).find("D:3261"), std::string::npos) << "a host without option";

  section.SetHostSettings("B:3261", true, 0, 3, 1, "disk2", "iqn.t2");
  EXPECT_NE(Saved(section).find(R"(<host name="B:3261"><option PerformancePeriod="0" )"
                                R"(PerformanceCounter="3" PerformanceType="1" isTarget="0" )"
                                R"(PerformanceDevice="disk2" PerformanceTarget="iqn.t2"/></host>)"),
            std::string::npos)
      << Saved(section);
  PerformanceOptions reread;
  LoadFrom(reread, Saved(section));
  for (const char* key : {"A:3261", "B:3261", "C:3261"}) {
    EXPECT_TRUE(SameSettings(reread.GetHostSettings(key), section.GetHostSettings(key))) << key;
  }
}

// The "0b" text of a counter list: the version byte and then each record's bytes.
std::string CounterList(uint8_t version, const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> bytes{version};
  for (const auto& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return Base64Encode0b(bytes.data(), bytes.size());
}

std::vector<uint8_t> Record(uint16_t id, uint8_t first, uint8_t second, uint32_t value,
                            const std::string& name) {
  std::vector<uint8_t> record = {
      static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), first, second,
      static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24),
      static_cast<uint8_t>(name.size()), static_cast<uint8_t>(name.size() >> 8)};
  for (char c : name) record.push_back(static_cast<uint8_t>(c));
  return record;
}

TEST(PerformanceCounters, CounterListsDecodeRecordByRecord) {
  const auto cpu = Record(0x0102, 1, 7, 0xA0B0C0D0, "CPU Load");
  const auto ram = Record(3, 1, 8, 5, "RAM");
  auto truncated = Record(4, 2, 0, 0, "Truncated");
  truncated.resize(truncated.size() - 1);
  const struct {
    const char* label;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"two records", CounterList(1, {cpu, ram}), {"CPU Load", "RAM"}},
      {"a truncated last record is dropped", CounterList(1, {cpu, truncated}), {"CPU Load"}},
      {"version 1 and nine bytes", CounterList(1, {std::vector<uint8_t>(9, 0)}), {}},
      {"another version", CounterList(2, {cpu}), {}},
      {"the empty text", "", {}},
  };
  for (const auto& c : cases) {
    const auto list = PerformanceCountersStorage::DecodeCounterList(c.text);
    ASSERT_NE(list.Get(), nullptr) << c.label;
    std::vector<std::string> names;
    for (const auto& counter : *list) names.push_back(counter->name);
    EXPECT_EQ(names, c.names) << c.label;
  }
  const auto list = PerformanceCountersStorage::DecodeCounterList(CounterList(1, {cpu}));
  EXPECT_EQ((*list)[0]->counterId, 0x0102);
  EXPECT_EQ((*list)[0]->firstKind, 1);
  EXPECT_EQ((*list)[0]->secondKind, 7);
  EXPECT_EQ((*list)[0]->value, 0xA0B0C0D0u);
}

TEST(PerformanceCounters, SamplesDecodeTheirTimeAndValue) {
  const std::vector<uint8_t> bytes = {1, 0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8};
  const auto sample =
      PerformanceCountersStorage::DecodeSample(Base64Encode0b(bytes.data(), bytes.size()));
  ASSERT_NE(sample.Get(), nullptr);
  EXPECT_EQ(sample->time, 0x40302010u);
  EXPECT_EQ(sample->value, 0x0807060504030201u);

  const std::vector<uint8_t> shortSample(bytes.begin(), bytes.end() - 1);
  const auto zero = PerformanceCountersStorage::DecodeSample(
      Base64Encode0b(shortSample.data(), shortSample.size()));
  ASSERT_NE(zero.Get(), nullptr);
  EXPECT_EQ(zero->time, 0u);
  EXPECT_EQ(zero->value, 0u);
  EXPECT_EQ(PerformanceCountersStorage::DecodeSample("").Get(), nullptr);
}

TEST(PerformanceCounters, SamplesAreLookedUpOnTheTwentySecondGrid) {
  SharedPtr<CounterSampleList> samples(new CounterSampleList);
  for (uint32_t time : {0u, 40u}) {
    samples->push_back(SharedPtr<_STCounterDataConsole>(new _STCounterDataConsole{time, 1}));
  }
  const struct {
    int32_t time;
    bool found;
  } cases[] = {{59, true}, {40, true}, {-19, true}, {20, false}, {61, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PerformanceCountersStorage::HasSampleAt(samples, c.time), c.found) << c.time;
  }
}

TEST(PerformanceCounters, RequestedListsAreKeptPerServer) {
  const HostID server("10.0.0.5", "3261");
  const HostID other("10.0.0.6", "3261");
  PerformanceCountersStorage& store = PerformanceCountersStorage::GetInstance();
  EXPECT_EQ(store.FindCounters(server, 1, 7).Get(), nullptr) << "an unknown server";
  EXPECT_TRUE(store.RequestCounterList(server)->empty()) << "no source, no counters";

  store.SetCounterListSource([](const HostID& host) {
    return host.GetIPAddressText() == "10.0.0.5"
               ? CounterList(1, {Record(1, 1, 7, 0, "CPU"), Record(2, 1, 0x107 & 0xFF, 0, "RAM"),
                                 Record(1, 2, 7, 0, "Second CPU"), Record(3, 2, 7, 0, "IOPS")})
               : std::string();
  });
  EXPECT_EQ(store.RequestCounterList(server)->size(), 4u);
  EXPECT_EQ(store.FindCounter(server, 0x10001)->name, "CPU") << "the low 16 bits, first match";
  EXPECT_EQ(store.FindCounter(server, 9).Get(), nullptr);
  const auto kindOne = store.FindCounters(server, 1, 0x107);
  ASSERT_EQ(kindOne->size(), 2u);
  EXPECT_EQ((*kindOne)[1]->name, "RAM");
  EXPECT_TRUE(store.FindCounters(server, 0x101, 7)->empty()) << "the first kind is not cut";
  EXPECT_EQ(store.FindCounter(other, 1).Get(), nullptr);

  store.RemoveHost(server);
  EXPECT_EQ(store.FindCounter(server, 1).Get(), nullptr);
  PerformanceCountersStorage::DestroyInstance();
  EXPECT_EQ(PerformanceCountersStorage::GetInstance().FindCounter(server, 1).Get(), nullptr);
}

}  // namespace
