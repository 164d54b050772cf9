#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/wwt_scsi_address.h"
#include "foundation/values/ziz_boolean.h"
#include "foundation/values/ziz_nothing.h"
#include "foundation/values/ziz_numeric.h"
#include "foundation/values/ziz_port_number.h"
#include "foundation/values/ziz_text.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"

namespace {

// A document with a root to write children into.
class ValueXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { doc_.Create("host"); }

  xml::XmlElement Child(const char* name) { return doc_.GetRoot().AppendChild(name); }
  // An element parsed from text, as a configuration file gives it.
  xml::XmlElement Parsed(const std::string& text) {
    xml::XmlDocument doc;
    doc.Create();
    EXPECT_TRUE(doc.LoadXml(text));
    return doc.GetRoot();
  }

  xml::XmlDocument doc_;
};

TEST_F(ValueXmlTest, SavedValuesAreTheElementsWholeText) {
  const struct {
    const char* label;
    std::shared_ptr<ZIZType> value;
    const char* saved;
  } cases[] = {
      {"text", std::make_shared<ZIZText>("a < b & c", false), "a < b & c"},
      {"number", std::make_shared<ZIZNumeric>(int64_t{-7}), "-7"},
      {"port", std::make_shared<ZIZPortNumber>(3261), "3261"},
      {"address", std::make_shared<WWTIPAddress>(10, 1, 2, 3), "10.1.2.3"},
      {"boolean", std::make_shared<ZIZBoolean>(true), "yes"},
      {"unset three-state", std::make_shared<ZIZThreeStateBoolean>(), "no"},
  };
  for (const auto& c : cases) {
    xml::XmlElement element = Child("value");
    element.SetText("old");
    EXPECT_TRUE(c.value->Save(element)) << c.label;
    EXPECT_EQ(element.GetText(), c.saved) << c.label;
    xml::XmlElement written = Child("written");
    c.value->WriteText(written);
    EXPECT_EQ(written.GetText(), c.saved) << c.label;
  }
}

TEST_F(ValueXmlTest, TheHostIdentityFormRoundTrips) {
  const WWTIPAddress address(192, 168, 0, 7);
  const ZIZPortNumber port(3261);
  address.Save(Child("ipaddress"));
  port.Save(Child("port"));

  const xml::XmlElement read = Parsed(doc_.GetXml());
  WWTIPAddress addressRead;
  ZIZPortNumber portRead;
  EXPECT_TRUE(addressRead.Load(read.GetChild("ipaddress")));
  EXPECT_TRUE(portRead.Load(read.GetChild("port")));
  EXPECT_TRUE(addressRead.IsEqual(address));
  EXPECT_TRUE(portRead.IsEqual(port));
}

TEST_F(ValueXmlTest, LoadKeepsOrSetsValuesAsEachTypeSays) {
  const xml::XmlElement read = Parsed(
      "<v><empty/><big>70000</big><word>maybe</word><bad>1.2.3.999</bad>"
      "<blank>   </blank><!-- note --></v>");
  const xml::XmlElement missing = read.GetChild("missing");
  const xml::XmlElement comment = read.GetChildNodes().GetItem(5);

  ZIZText text("kept?", false);
  EXPECT_FALSE(text.Load(missing));
  EXPECT_EQ(text.GetText(), "") << "a text empties itself before it looks";
  EXPECT_TRUE(text.Load(read.GetChild("blank")));
  EXPECT_EQ(text.GetText(), "   ");

  ZIZNumeric number(int64_t{5});
  EXPECT_TRUE(number.Load(read.GetChild("empty")));
  EXPECT_EQ(number.GetValueText(), "0") << "an empty text reads as 0";
  ZIZPortNumber port(3261);
  EXPECT_TRUE(port.Load(read.GetChild("big")));
  EXPECT_EQ(port.GetValueText(), "70000") << "Load does not check the port range";
  EXPECT_FALSE(port.Load(missing));
  EXPECT_EQ(port.GetValueText(), "70000");

  WWTIPAddress address(10, 0, 0, 1);
  EXPECT_FALSE(address.Load(read.GetChild("empty")));
  EXPECT_EQ(address.GetValueText(), "10.0.0.1") << "an empty text changes nothing";
  EXPECT_TRUE(address.Load(read.GetChild("bad")));
  EXPECT_TRUE(address.IsEmpty()) << "an invalid address reads as 0.0.0.0";

  ZIZBoolean flag(true);
  EXPECT_FALSE(flag.Load(read.GetChild("empty")));
  EXPECT_TRUE(flag.GetValue());
  EXPECT_TRUE(flag.Load(read.GetChild("word")));
  EXPECT_FALSE(flag.GetValue());

  ZIZThreeStateBoolean three;
  EXPECT_FALSE(three.Load(comment));
  EXPECT_TRUE(three.IsEmpty()) << "a comment is read as nothing";
  EXPECT_TRUE(three.Load(read.GetChild("word")));
  EXPECT_FALSE(three.IsEmpty());
}

TEST_F(ValueXmlTest, SavingIntoNoElementRaisesForTypesThatWrite) {
  const xml::XmlElement none;
  EXPECT_THROW(ZIZText("x", false).Save(none), xml::XmlError);
  EXPECT_THROW(ZIZNumeric().Save(none), xml::XmlError);
  EXPECT_THROW(WWTIPAddress().Save(none), xml::XmlError);
  EXPECT_THROW(ZIZBoolean().Save(none), xml::XmlError);
  EXPECT_NO_THROW(WWTSCSIAddress(1, 2, 3, 4).Save(none)) << "SCSI addresses are not saved";
  EXPECT_NO_THROW(ZIZNothing().Save(none));
  try {
    ZIZNumeric().Save(none);
  } catch (const xml::XmlError& error) {
    EXPECT_EQ(error.ResultCode(), xml::kResultInvalidPointer);
  }
}

}  // namespace
