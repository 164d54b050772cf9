#include <gtest/gtest.h>

#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_numeric.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/xml/document.h"

namespace {

// The automation library carries numbers of 32 bits; the console carries 64.
TEST(ValueProfiles, TheAutomationFormHoldsAndReadsThirtyTwoBits) {
  const struct {
    const char* text;
    const char* console;
    const char* automation;
  } cases[] = {
      {"5000000000", "5000000000", "2147483647"},
      {"-5000000000", "-5000000000", "-2147483648"},
      {"-12", "-12", "-12"},
  };
  for (const auto& c : cases) {
    ZIZNumeric console;
    ZIZNumeric automation(Profile::kAutomation);
    console.SetValueText(c.text);
    automation.SetValueText(c.text);
    EXPECT_EQ(console.GetValueText(), c.console) << c.text;
    EXPECT_EQ(automation.GetValueText(), c.automation) << c.text;

    xml::XmlDocument doc;
    doc.Create("n");
    doc.GetRoot().SetText(c.text);
    ZIZNumeric consoleLoaded;
    ZIZNumeric automationLoaded(Profile::kAutomation);
    EXPECT_TRUE(consoleLoaded.Load(doc.GetRoot()));
    EXPECT_TRUE(automationLoaded.Load(doc.GetRoot()));
    EXPECT_EQ(consoleLoaded.GetValueText(), c.console) << c.text;
    EXPECT_EQ(automationLoaded.GetValueText(), c.automation) << c.text;
  }

  ZIZNumeric wrapped(int64_t{0x100000005}, Profile::kAutomation);
  EXPECT_EQ(wrapped.GetValueText(), "5") << "a 64-bit value keeps its low 32 bits";
  EXPECT_EQ(ZIZNumeric("5000000000", Profile::kConsole).GetValueText(), "2147483647")
      << "the text constructor reads 32 bits in both forms";
}

TEST(ValueProfiles, PortsAndAddressesAreTheSameInBothForms) {
  ZIZPortNumber port(3261, Profile::kAutomation);
  port.SetValueText("65536");
  EXPECT_EQ(port.GetPort(), 3261);
  port.SetValueText("3262");
  EXPECT_EQ(port.GetPort(), 3262);
  EXPECT_EQ(WWTIPAddress(255, 0, 128, 1).GetValueText(), "255.0.128.1");
}

}  // namespace
