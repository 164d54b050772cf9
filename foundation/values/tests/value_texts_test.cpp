#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "condition_support.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/wwt_scsi_address.h"
#include "foundation/values/ziz_boolean.h"
#include "foundation/values/ziz_nothing.h"
#include "foundation/values/ziz_numeric.h"
#include "foundation/values/ziz_physical_device.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/values/ziz_text.h"

namespace {

using values_testing::Make;

struct TextCase {
  const char* label;
  std::shared_ptr<ZIZType> value;
  const char* displayText;
  const char* commandText;
  const char* typeName;
  bool empty;
};

std::shared_ptr<ZIZType> SetBoolean(bool value) {
  auto three = std::make_shared<ZIZThreeStateBoolean>();
  *three = value;
  return three;
}

TEST(TypedValueTexts, EachTypeShowsItsDisplayAndCommandText) {
  const TextCase cases[] = {
      {"empty text", Make<ZIZText>(), "", "", "", true},
      {"text", Make<ZIZText>("server01", false), "server01", "server01", "", false},
      {"zero", Make<ZIZNumeric>(int64_t{0}), "0", "0", "", true},
      {"negative", Make<ZIZNumeric>(int64_t{-42}), "-42", "-42", "", false},
      {"five thousand million", Make<ZIZNumeric>(int64_t{5000000000}), "5000000000",
       "5000000000", "", false},
      {"port", Make<ZIZPortNumber>(3261), "3261", "3261", "", false},
      {"unset port", Make<ZIZPortNumber>(), "0", "0", "", true},
      {"address", Make<WWTIPAddress>(10, 0, 0, 1), "10.0.0.1", "10.0.0.1", "ipaddress", false},
      {"no address", Make<WWTIPAddress>(), "0.0.0.0", "0.0.0.0", "ipaddress", true},
      {"true", Make<ZIZBoolean>(true), "Yes", "yes", "", false},
      {"false", Make<ZIZBoolean>(false), "No", "no", "", false},
      {"unset three-state", Make<ZIZThreeStateBoolean>(), "", "", "", true},
      {"set three-state", SetBoolean(false), "No", "no", "", false},
      {"unknown SCSI address", Make<WWTSCSIAddress>(), "Unknown", "Unknown", "", true},
      {"SCSI address", Make<WWTSCSIAddress>(2, 0, 1, 7), "2, 0, 1, 7", "2, 0, 1, 7", "", false},
      {"partly known SCSI address", Make<WWTSCSIAddress>(255, 255, 255, 0), "255, 255, 255, 0",
       "255, 255, 255, 0", "", false},
      {"device", Make<ZIZPhysicalDevice>("disk", "inq", "Disk 1", "id-1", true, "SAS"), "", "",
       "", false},
      {"device without identifier", Make<ZIZPhysicalDevice>("disk", "", "Disk 1", "", false, ""),
       "", "", "", true},
      {"nothing", Make<ZIZNothing>(), "", "", "", true},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(c.value->GetValueText(), c.displayText) << c.label;
    EXPECT_EQ(c.value->GetText(), c.commandText) << c.label;
    EXPECT_EQ(c.value->GetTypeName(), c.typeName) << c.label;
    EXPECT_EQ(c.value->IsEmpty(), c.empty) << c.label;
  }
}

struct SetCase {
  const char* label;
  std::shared_ptr<ZIZType> value;
  const char* input;
  const char* displayAfter;
  bool emptyAfter;
};

TEST(TypedValueTexts, SetValueTextParsesOrKeepsPerType) {
  const SetCase cases[] = {
      {"text takes any text", Make<ZIZText>("old", true), "New Text", "New Text", false},
      {"number takes 64 bits", Make<ZIZNumeric>(), "5000000000", "5000000000", false},
      {"number reads its leading digits", Make<ZIZNumeric>(), " -17abc", "-17", false},
      {"number without digits is 0", Make<ZIZNumeric>(int64_t{9}), "abc", "0", true},
      {"port 80", Make<ZIZPortNumber>(3261), "80", "80", false},
      {"port 65535", Make<ZIZPortNumber>(3261), "65535", "65535", false},
      {"port 0 is ignored", Make<ZIZPortNumber>(3261), "0", "3261", false},
      {"port 65536 is ignored", Make<ZIZPortNumber>(3261), "65536", "3261", false},
      {"empty port is ignored", Make<ZIZPortNumber>(3261), "", "3261", false},
      {"letters as port are ignored", Make<ZIZPortNumber>(3261), "http", "3261", false},
      {"negative port is ignored", Make<ZIZPortNumber>(3261), "-80", "3261", false},
      {"dotted address", Make<WWTIPAddress>(), "192.168.1.20", "192.168.1.20", false},
      {"short address form", Make<WWTIPAddress>(), "10.1", "10.0.0.1", false},
      {"hexadecimal address form", Make<WWTIPAddress>(), "0x7f.1", "127.0.0.1", false},
      {"octet above 255", Make<WWTIPAddress>(10, 0, 0, 1), "10.0.0.300", "0.0.0.0", true},
      {"all-ones address", Make<WWTIPAddress>(10, 0, 0, 1), "255.255.255.255", "0.0.0.0", true},
      {"host name", Make<WWTIPAddress>(10, 0, 0, 1), "server01", "0.0.0.0", true},
      {"YES in capitals", Make<ZIZBoolean>(), "YES", "Yes", false},
      {"true", Make<ZIZBoolean>(), "true", "Yes", false},
      {"1", Make<ZIZBoolean>(), "1", "Yes", false},
      {"unknown word", Make<ZIZBoolean>(true), "maybe", "No", false},
      {"three-state set by a text", Make<ZIZThreeStateBoolean>(), "no", "No", false},
      {"three-state unset by the empty text", SetBoolean(true), "", "", true},
      {"SCSI address", Make<WWTSCSIAddress>(), "1, 2, 3, 4", "1, 2, 3, 4", false},
      {"SCSI address with a star", Make<WWTSCSIAddress>(), "2, 0, 1, *", "2, 0, 1, 255", false},
      {"device ignores texts", Make<ZIZPhysicalDevice>("", "", "", "", false, ""), "x", "", true},
      {"nothing ignores texts", Make<ZIZNothing>(), "x", "", true},
  };
  for (const SetCase& c : cases) {
    c.value->SetValueText(c.input);
    EXPECT_EQ(c.value->GetValueText(), c.displayAfter) << c.label;
    EXPECT_EQ(c.value->IsEmpty(), c.emptyAfter) << c.label;
  }
}

struct EqualCase {
  const char* label;
  std::shared_ptr<ZIZType> value;
  const char* text;
  bool equal;
};

TEST(TypedValueTexts, IsEqualToTextFollowsEachTypesRule) {
  const EqualCase cases[] = {
      {"case ignored", Make<ZIZText>("Server", false), "SERVER", true},
      {"case counts", Make<ZIZText>("Server", true), "SERVER", false},
      {"same case", Make<ZIZText>("Server", true), "Server", true},
      {"number", Make<ZIZNumeric>(int64_t{-5}), "-5", true},
      {"number beyond 32 bits", Make<ZIZNumeric>(int64_t{5000000000}), "5000000000", false},
      {"number and letters", Make<ZIZNumeric>(int64_t{0}), "abc", true},
      {"port", Make<ZIZPortNumber>(3261), "3261", true},
      {"address in another form", Make<WWTIPAddress>(127, 0, 0, 1), "127.1", true},
      {"other address", Make<WWTIPAddress>(127, 0, 0, 1), "127.0.0.2", false},
      {"boolean yes", Make<ZIZBoolean>(true), "Yes", true},
      {"boolean unknown word reads false", Make<ZIZBoolean>(false), "perhaps", true},
      {"unset three-state compares its value", Make<ZIZThreeStateBoolean>(), "no", true},
      {"SCSI address never", Make<WWTSCSIAddress>(1, 2, 3, 4), "1, 2, 3, 4", false},
      {"device never", Make<ZIZPhysicalDevice>("", "", "", "", false, ""), "", false},
      {"nothing equals the empty text", Make<ZIZNothing>(), "", true},
      {"nothing equals no other text", Make<ZIZNothing>(), "x", false},
  };
  for (const EqualCase& c : cases) {
    EXPECT_EQ(c.value->IsEqualToText(c.text), c.equal) << c.label;
  }
}

TEST(TypedValueTexts, PortRangeChecksLiveOnlyInTheSetters) {
  EXPECT_EQ(ZIZPortNumber("70000").GetValueText(), "70000");
  EXPECT_EQ(ZIZPortNumber(-1).GetValueText(), "-1");
  ZIZPortNumber port(3261);
  port.SetValue(0);
  port.SetValue(65536);
  EXPECT_EQ(port.GetPort(), 3261);
  port.SetFromText("3205");
  EXPECT_EQ(port.GetPort(), 3205);
  EXPECT_EQ(ZIZPortNumber(70000).GetPort(), 70000 & 0xFFFF);

  const struct {
    const char* text;
    int port;
  } parses[] = {{"1", 1}, {"65535", 65535}, {"65536", 0}, {"0", 0}, {"", 0}, {"x", 0},
                {" 80 ", 80}};
  for (const auto& c : parses) EXPECT_EQ(ZIZPortNumber::ParsePort(c.text), c.port) << c.text;
}

TEST(TypedValueTexts, AddressesGiveTheirOctetsInNetworkOrder) {
  const WWTIPAddress address(192, 168, 1, 20);
  const uint32_t raw = address.GetAddress();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&raw);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{192, 168, 1, 20}));

  for (const char* loopback : {"127.0.0.1", "127.255.3.4"}) {
    EXPECT_TRUE(WWTIPAddress(loopback).IsLoopback()) << loopback;
  }
  EXPECT_FALSE(WWTIPAddress("128.0.0.1").IsLoopback());

  WWTIPAddress copy;
  copy.Assign(address);
  EXPECT_TRUE(copy.IsEqual(address));
  copy = "10.0.0.1";
  EXPECT_FALSE(copy.IsEqual(address));
}

TEST(TypedValueTexts, BooleanAssignmentsReadTextsAsTexts) {
  ZIZBoolean value(true);
  value = "no";
  EXPECT_FALSE(value.GetValue());
  value = true;
  EXPECT_TRUE(value.IsEqual(true));

  ZIZThreeStateBoolean three;
  three = "no";
  EXPECT_FALSE(three.IsEmpty()) << "a non-empty text sets the value";
  ZIZThreeStateBoolean other;
  EXPECT_TRUE(other.IsEqual(three)) << "whether a value is set is not compared";
}

// A provider that answers every key with the key in brackets.
class BracketProvider : public ILanguageDataProvider {
 public:
  std::string GetText(const std::string& key) const override { return "[" + key + "]"; }
};

TEST(TypedValueTexts, DisplayTextsComeFromTheInstalledLanguage) {
  BracketProvider provider;
  SetValueLanguageProvider(&provider);
  EXPECT_EQ(ZIZBoolean(true).GetValueText(), "[IDS_BOOL_YES]");
  EXPECT_EQ(ZIZBoolean(true).GetText(), "yes") << "command texts are never translated";
  EXPECT_EQ(WWTSCSIAddress().GetValueText(), "[IDS_ISCSI_ADDRESS_UNKNOWN]");
  SetValueLanguageProvider(nullptr);
  EXPECT_EQ(ZIZBoolean(false).GetValueText(), "No");
  EXPECT_EQ(TranslateValueText("IDS_APP_TITLE"), " * IDS_APP_TITLE");
}

}  // namespace
