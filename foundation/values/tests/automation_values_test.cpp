// The typed values as the automation library carries them (Profile::kAutomation): a 32-bit
// number, a port whose range-checking setters keep the value they refuse, and an IPv4 address
// read by the classic parser.
#include <gtest/gtest.h>

#include <string>

#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_numeric.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

constexpr Profile kAutomation = Profile::kAutomation;

TEST(AutomationValues, NumbersReadThirtyTwoBitsFromTheStartOfTheText) {
  const struct {
    const char* text;
    const char* shown;
    bool empty;
  } cases[] = {
      {"12abc", "12", false},         {"abc", "0", true},
      {"99999999999", "2147483647", false}, {"-99999999999", "-2147483648", false},
      {"-5", "-5", false},            {"  +7", "7", false},
      {"", "0", true},
  };
  for (const auto& c : cases) {
    const ZIZNumeric built(c.text, kAutomation);
    ZIZNumeric set(int64_t{3}, kAutomation);
    set.SetValueText(c.text);
    const ZIZNumeric* const both[] = {&built, &set};
    for (const ZIZNumeric* number : both) {
      EXPECT_EQ(number->GetValueText(), c.shown) << c.text;
      EXPECT_EQ(number->GetText(), c.shown) << c.text;
      EXPECT_EQ(number->IsEmpty(), c.empty) << c.text;
      EXPECT_TRUE(number->IsEqualToText(c.text)) << c.text;
      EXPECT_EQ(number->GetTypeName(), "");
    }
  }
  EXPECT_TRUE(ZIZNumeric(int64_t{12}, kAutomation).IsEqual(ZIZNumeric("12", kAutomation)));
  EXPECT_FALSE(ZIZNumeric(int64_t{12}, kAutomation).IsEqualToText("13"));
}

TEST(AutomationValues, PortSettersKeepTheValueTheyRefuse) {
  ZIZPortNumber port(3260, kAutomation);
  for (const char* refused : {"70000", "0", "no digits", "", "-1", "65536"}) {
    port.SetFromText(refused);
    EXPECT_EQ(port.GetValueText(), "3260") << refused;
  }
  port.SetValue(-1);
  EXPECT_EQ(port.GetValueText(), "3260");
  port.SetValue(65536);
  EXPECT_EQ(port.GetValueText(), "3260");
  port.SetFromText("3261");
  EXPECT_EQ(port.GetValueText(), "3261");
  port.SetValue(65535);
  EXPECT_EQ(port.GetValueText(), "65535");

  // The constructors take any value, unchecked.
  EXPECT_EQ(ZIZPortNumber("70000", kAutomation).GetValueText(), "70000");
  EXPECT_EQ(ZIZPortNumber(-4, kAutomation).GetValueText(), "-4");
  EXPECT_TRUE(ZIZPortNumber(kAutomation).IsEmpty());
  EXPECT_EQ(ZIZPortNumber(kAutomation).GetTypeName(), "");
}

TEST(AutomationValues, AddressesComeFromTheClassicParser) {
  const struct {
    const char* text;
    const char* shown;
    uint32_t value;
  } cases[] = {
      {"192.168.1.10", "192.168.1.10", 0x0A01A8C0},
      {"255.255.255.255", "0.0.0.0", 0},
      {"abc", "0.0.0.0", 0},
      {"", "0.0.0.0", 0},
      {"10.1", "10.0.0.1", 0x0100000A},
      {"0x7f.1", "127.0.0.1", 0x0100007F},
      {"012.0.0.1", "10.0.0.1", 0x0100000A},
      {"1.2.3.256", "0.0.0.0", 0},
  };
  for (const auto& c : cases) {
    const WWTIPAddress address(c.text);
    EXPECT_EQ(address.GetValueText(), c.shown) << c.text;
    EXPECT_EQ(address.GetAddress(), c.value) << c.text;
    EXPECT_EQ(address.IsEmpty(), c.value == 0) << c.text;
    EXPECT_TRUE(address.IsEqualToText(c.shown)) << c.text;
  }
  EXPECT_TRUE(WWTIPAddress().IsEqualToText("no address")) << "it parses to 0.0.0.0";
  EXPECT_FALSE(WWTIPAddress(10, 0, 0, 1).IsEqualToText("10.0.0.2"));
  EXPECT_EQ(WWTIPAddress().GetTypeName(), "ipaddress");

  WWTIPAddress assigned;
  assigned.Assign(WWTIPAddress(1, 2, 3, 4));
  EXPECT_TRUE(assigned.IsEqual(WWTIPAddress("1.2.3.4")));
  assigned.SetValueText("bad");
  EXPECT_TRUE(assigned.IsEmpty());
}

TEST(AutomationValues, ValuesGoIntoAndComeOutOfElements) {
  xml::XmlDocument document;
  document.Create("values");
  xml::XmlElement root = document.GetRoot();
  xml::XmlElement number = root.AppendChild("number");
  xml::XmlElement address = root.AppendChild("address");

  EXPECT_TRUE(ZIZNumeric(int64_t{-42}, kAutomation).Save(number));
  EXPECT_EQ(number.GetText(), "-42");
  WWTIPAddress(10, 0, 0, 7).WriteText(address);
  EXPECT_EQ(address.GetText(), "10.0.0.7");

  ZIZNumeric loaded(kAutomation);
  EXPECT_TRUE(loaded.Load(number));
  EXPECT_EQ(loaded.GetValueText(), "-42");
  number.SetText("99999999999");
  EXPECT_TRUE(loaded.Load(number));
  EXPECT_EQ(loaded.GetValueText(), "2147483647");

  ZIZPortNumber port(3260, kAutomation);
  number.SetText("70000");
  EXPECT_TRUE(port.Load(number)) << "a loaded port is not range-checked";
  EXPECT_EQ(port.GetValueText(), "70000");
  EXPECT_FALSE(port.Load(xml::XmlElement()));
  EXPECT_EQ(port.GetValueText(), "70000");

  WWTIPAddress read(1, 1, 1, 1);
  address.SetText("");
  read.Load(address);
  EXPECT_EQ(read.GetValueText(), "1.1.1.1") << "an empty text changes nothing";
  address.SetText("192.168.1.10");
  read.Load(address);
  EXPECT_EQ(read.GetValueText(), "192.168.1.10");
}

}  // namespace
