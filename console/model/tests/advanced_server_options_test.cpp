// A server's advanced options: their defaults, their text forms and what a server's reply does
// to them.
#include <gtest/gtest.h>

#include <string>

#include "console/model/advanced_server_options.h"
#include "console/model/tests/model_fixtures.h"

namespace {

using Id = ServerOptionId;

using model_testing::ValueReply;

TEST(ServerOptionsRecord, ANewRecordHoldsTheConsoleDefaults) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {Id::kAlignmentMask, "0"},
      {Id::kMinBufferSize, "65536"},
      {Id::kMaxPendingRequests, "64"},
      {Id::kDefTargetName, "iqn.2026-12.local.lumivane:$(host)-$(symid)"},
      {Id::kAllowOnlyRecordableCd, "0"},
      {Id::kAutoExportDevices, "spti:disk,spti:cd/dvd"},
      {Id::kAutoExportMode, "ro"},
      {Id::kTcpKeepAlivePeriod, "5"},
      {Id::kIScsiDiscoveryListInterfaces, "1"},
      {Id::kIScsiInitialR2T, "0"},
      {Id::kIScsiImmediateData, "1"},
      {Id::kIScsiDefaultTime2Wait, "0"},
      {Id::kIScsiFirstBurstLength, "65536"},
      {Id::kIScsiMaxBurstLength, "262144"},
      {Id::kIScsiMaxReceiveDataSegmentLength, "65536"},
      {Id::kIScsiStrictProtocolChecking, "yes"},
      {Id::kUpdatePeriod, "0"},
      {Id::kLogRotatePeriod, "0"},
      {Id::kLogRotateSize, "0"},
      {Id::kLogRotateKeepLastFiles, "0"},
      {Id::kPerformanceMonitorEnabled, "no"},
      {Id::kPerformanceSystemPeriod, "20"},
      {Id::kPerformanceDataPeriod, "20"},
      {Id::kFSMEnabled, "yes"},
      {Id::kFSMThresholdPercent, "30"},
      {Id::kDefaultStoragePoolPath, ""},
      {Id::kLogLevel, "3"},
      {0, ""},
      {28, ""},
      {-1, ""},
  };
  const AdvancedServerOptions options;
  for (const Case& c : cases) EXPECT_EQ(options.GetOptionValue(c.id), c.text) << c.id;
  EXPECT_EQ(AdvancedServerOptions::GetWireName(Id::kIScsiMaxReceiveDataSegmentLength),
            "iScsiMaxReceiveDataSegmentLength");
  EXPECT_EQ(AdvancedServerOptions::GetWireName(28), "");
}

TEST(ServerOptionsRecord, TextsCompareWithoutCaseInTheOptionsOwnForm) {
  const AdvancedServerOptions options;
  EXPECT_TRUE(options.IsOptionValueEqual(Id::kFSMEnabled, "YES"));
  EXPECT_FALSE(options.IsOptionValueEqual(Id::kAllowOnlyRecordableCd, "no")) << "its form is 0";
  EXPECT_TRUE(options.IsOptionValueEqual(Id::kAllowOnlyRecordableCd, "0"));
  EXPECT_FALSE(options.IsOptionValueEqual(0, "x"));
  EXPECT_TRUE(options.IsOptionValueEqual(0, ""));
}

TEST(ServerOptionsRecord, RepliesSetResetOrLeaveTheOption) {
  struct Case {
    const char* name;
    int id;
    std::string reply;
    std::string before;  // the option's text before the reply; empty: the default
    std::string after;
  };
  const Case cases[] = {
      {"a number", Id::kMinBufferSize, ValueReply("131072"), "", "131072"},
      {"no Value: the default", Id::kMinBufferSize, "<response><Name>MinBufferSize</Name></response>", "4096",
       "65536"},
      {"an empty response: the default", Id::kLogLevel, "<response/>", "1", "3"},
      {"no XML: unchanged", Id::kMinBufferSize, "MinBufferSize=4", "4096", "4096"},
      {"no response: unchanged", Id::kMinBufferSize, "<reply><Value>1</Value></reply>", "4096", "4096"},
      {"leading digits", Id::kTcpKeepAlivePeriod, ValueReply("12s"), "", "12"},
      {"no number", Id::kTcpKeepAlivePeriod, ValueReply("soon"), "", "0"},
      {"seconds past 31 bits", Id::kLogRotatePeriod, ValueReply("3600000000"), "", "3600000000"},
      {"past 32 bits", Id::kLogRotateSize, ValueReply("99999999999"), "", "4294967295"},
      {"no", Id::kIScsiStrictProtocolChecking, ValueReply("no"), "", "no"},
      {"true is not a server's yes", Id::kIScsiStrictProtocolChecking, ValueReply("true"), "", "no"},
      {"yes", Id::kIScsiStrictProtocolChecking, ValueReply("yes"), "no", "yes"},
      {"1", Id::kIScsiStrictProtocolChecking, ValueReply("1"), "no", "yes"},
      {"a digit flag", Id::kAllowOnlyRecordableCd, ValueReply("yes"), "", "1"},
      {"a text kept as sent", Id::kPerformanceMonitorEnabled, ValueReply("Yes"), "", "Yes"},
      {"a path", Id::kDefaultStoragePoolPath, ValueReply("C:\\pool"), "", "C:\\pool"},
      {"an empty text", Id::kAutoExportMode, ValueReply(""), "", ""},
  };
  for (const Case& c : cases) {
    AdvancedServerOptions options;
    if (!c.before.empty()) options.ParseOptionReply(c.id, ValueReply(c.before));
    options.ParseOptionReply(c.id, c.reply);
    EXPECT_EQ(options.GetOptionValue(c.id), c.after) << c.name;
  }
}

TEST(ServerOptionsRecord, IdentifiersOutsideTheSetChangeNothing) {
  AdvancedServerOptions options;
  options.SetMinBufferSize(4096);
  options.ResetOption(0);
  options.ResetOption(28);
  options.ParseOptionReply(28, ValueReply("1"));
  options.ParseOptionReply(0, "<response/>");
  EXPECT_EQ(options.GetMinBufferSize(), 4096u);
  options.ResetOption(Id::kMinBufferSize);
  EXPECT_EQ(options.GetMinBufferSize(), 65536u);
}

TEST(ServerOptionsRecord, SettersAndCopiesCarryEveryValue) {
  AdvancedServerOptions options;
  options.SetLogRotatePeriod(7200);
  options.SetFSMEnabled(false);
  options.SetDefaultStoragePoolPath("D:\\pool");
  options.SetAllowOnlyRecordableCd(true);
  const AdvancedServerOptions copy(options);
  EXPECT_EQ(copy.GetOptionValue(Id::kLogRotatePeriod), "7200");
  EXPECT_EQ(copy.GetOptionValue(Id::kFSMEnabled), "no");
  EXPECT_EQ(copy.GetDefaultStoragePoolPath(), "D:\\pool");
  EXPECT_EQ(copy.GetOptionValue(Id::kAllowOnlyRecordableCd), "1");
  EXPECT_EQ(copy.GetPerformanceDataPeriod(), 20u);
}

}  // namespace
