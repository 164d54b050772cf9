// Property views as a description declares them: which properties and groups are kept, when a
// property shows, how the view is handed to the console's registrator, and the tape table.
#include <gtest/gtest.h>

#include <string>

#include "console/plugins/views/device_view.h"
#include "console/plugins/testing/fake_device.h"
#include "console/plugins/testing/loaded.h"
#include "console/plugins/views/tape_table.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

using plugins_testing::FakeDevice;
using plugins_testing::Loaded;

class Brackets : public ILanguageDataProvider {
 public:
  std::string GetText(const std::string& key) const override { return "<" + key + ">"; }
};

TEST(DeviceViews, ContainersGroupsAndPropertiesAreKeptOnlyWhenComplete) {
  const DeviceViewSpecification view = Loaded<DeviceViewSpecification>(
      "<DEVICEPROPERTIESVIEW deviceType='Disk'>"
      "<propertiesContainer type='list'><property name='a' caption='A'/><property name='b'/>"
      "<GROUP caption='G'><property name='c' caption='C'/><display_function name='x'/>"
      "<display_function name='display_tapes' pluginUID='7'/></GROUP>"
      "<group caption='Empty'><property caption='no name'/></group></propertiesContainer>"
      "<propertiesContainer type='Tree'><property name='d' caption='D'/></propertiesContainer>"
      "<propertiesContainer><property name='e' caption='E'/></propertiesContainer>"
      "</DEVICEPROPERTIESVIEW>");
  EXPECT_EQ(view.GetDeviceType(), "Disk");
  ASSERT_EQ(view.GetContainers().size(), 1u) << "only a List container is kept";
  const auto& groups = view.GetContainers()[0]->GetGroups();
  ASSERT_EQ(groups.size(), 2u) << "the default group and G; a group without properties goes";
  ASSERT_EQ(groups[0]->GetProperties().size(), 1u) << "a property without caption goes";
  EXPECT_EQ(groups[0]->GetProperties()[0]->GetName(), "a");
  EXPECT_EQ(groups[1]->GetCaption(), "G");
  ASSERT_NE(groups[1]->GetDisplayFunction().Get(), nullptr);
  EXPECT_EQ(groups[1]->GetDisplayFunction()->name, "display_tapes") << "the last one applies";
  EXPECT_EQ(groups[1]->GetDisplayFunction()->pluginUid, "7");

  EXPECT_TRUE(Loaded<DeviceViewSpecification>("<devicePropertiesView><propertiesContainer type='List'>"
                     "<property name='a' caption='A'/></propertiesContainer></devicePropertiesView>")
                  .GetContainers()
                  .empty())
      << "a view without a device type reads no containers";
  EXPECT_TRUE(Loaded<DeviceViewSpecification>("<otherView deviceType='Disk'/>").GetDeviceType().empty());
}

TEST(DeviceViews, VisibilityFollowsTheRulesInTheirOrder) {
  struct Case {
    const char* property;
    std::map<std::string, std::string> device;
    bool visible;
  };
  const Case cases[] = {
      {"<property name='p' caption='c'/>", {{"p", "1"}}, true},
      {"<property name='p' caption='c'/>", {}, false},  // empty and hideIfEmpty
      {"<property name='p' caption='c' hideIfEmpty='no'/>", {}, true},
      // visibleIf without propertyName: the own value, with case.
      {"<property name='p' caption='c'><visibleIf value='yes'/></property>", {{"p", "yes"}}, true},
      {"<property name='p' caption='c'><visibleIf value='yes'/></property>", {{"p", "Yes"}}, false},
      // with propertyName: that parameter, case ignored.
      {"<property name='p' caption='c'><visibleIf propertyName='m' value='on'/></property>",
       {{"p", "1"}, {"m", "ON"}}, true},
      // visibleIf wins over hiddenIf, which is then not read.
      {"<property name='p' caption='c'><hiddenIf value='1'/><visibleIf value='1'/></property>",
       {{"p", "1"}}, true},
      {"<property name='p' caption='c'><hiddenIf value='1'/></property>", {{"p", "1"}}, false},
      // An empty value with a matching visibleIf is still hidden.
      {"<property name='p' caption='c'><visibleIf value=''/></property>", {}, false},
      // A complex condition decides alone, empty value or not.
      {"<property name='p' caption='c'><complexConditions><condition propertyName='m' "
       "function='Equal' param1='x'/></complexConditions></property>",
       {{"m", "X"}}, true},
      {"<property name='p' caption='c'><complexConditions><condition propertyName='m' "
       "function='Equal' param1='x'/><condition propertyName='m' function='More' param1='a'/>"
       "</complexConditions></property>",
       {{"m", "x"}, {"p", "1"}}, false},
      // A condition of an unknown operator is dropped; none left: the usual rules apply.
      {"<property name='p' caption='c'><complexConditions><condition propertyName='m' "
       "function='Above'/></complexConditions></property>",
       {{"p", "1"}}, true},
      {"<property name='p' caption='c'><complexConditions><condition function='Equal'/>"
       "</complexConditions></property>",
       {}, true},  // no propertyName: the empty name's value is empty, as Equal's param1
      {"<property name='p' caption='c'><complexConditions><condition propertyName='m' "
       "function='Contain' param1='B'/></complexConditions></property>",
       {{"m", "aBc"}}, true},
      {"<property name='p' caption='c'><complexConditions><condition propertyName='m' "
       "function='ContainNoCase' param1='b'/></complexConditions></property>",
       {{"m", "abc"}}, false},
      {"<property name='p' caption='c'><complexconditions><condition propertyName='m' "
       "function='Equal' param1='x'/></complexconditions></property>",
       {{"p", "1"}, {"m", "y"}}, true},  // another letter case is no compound condition
  };
  for (const Case& c : cases) {
    const DeviceViewPropertySpecification property = Loaded<DeviceViewPropertySpecification>(c.property);
    const FakeDevice device(c.device);
    EXPECT_EQ(property.IsVisible(&device, property.GetRawValue(&device)), c.visible) << c.property;
  }
}

TEST(DeviceViews, ValueLocalizationsAndFunctionsAreRead) {
  const DeviceViewPropertySpecification property = Loaded<DeviceViewPropertySpecification>(
      "<property name='s' caption='IDS_S'><valueLocalizations>"
      "<item value='1'>IDS_ONE<function name='f'/></item><ITEM value='2'>IDS_TWO</ITEM>"
      "<item value='3'/><item>IDS_NONE</item></valueLocalizations>"
      "<value><function name='CalculateSizeInMB' pluginUID='0x2B71'><params>"
      "<param name='lowPart' valueFrom='size'/><param valueFrom='x'/><param name='sourceType'>mb</param>"
      "</params></function></value><valueControl><progressBar max='100'/></valueControl></property>");
  ASSERT_EQ(property.GetValueLocalizations().size(), 2u);
  const DeviceViewPropertyValueSpecification* one = property.FindValueLocalization("1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetText(), "IDS_ONE") << "the function's text is not part of the item's";
  ASSERT_NE(one->GetFunction().Get(), nullptr);
  EXPECT_EQ(property.FindValueLocalization("3"), nullptr);
  ASSERT_NE(property.GetValueFunction().Get(), nullptr);
  ASSERT_EQ(property.GetValueFunction()->params.size(), 2u) << "a param without a name goes";
  EXPECT_EQ(property.GetValueFunction()->params[1].text, "mb");
  EXPECT_EQ(property.GetValueFunction()->params[0].GetSource(), "size");
  EXPECT_EQ(property.GetValueControl(), "progressBar");
}

TEST(DeviceViews, RegistrationHandsOverCopiesThatLocalize) {
  const DeviceViewSpecification view = Loaded<DeviceViewSpecification>(
      "<devicePropertiesView deviceType='Disk'><propertiesContainer type='List' height='40'>"
      "<property name='a' caption='IDS_A'><hiddenIf propertyName='m' value='0'/></property>"
      "<group caption='IDS_G' localizable='false'><display_function name='display_tapes'/>"
      "<property name='b' caption='IDS_B' localizable='no'><value><function name='f'><params>"
      "<param name='1'/><param name='2'/><param name='3'/></params></function></value></property>"
      "</group></propertiesContainer></devicePropertiesView>");
  DeviceViewSpecificationRegistrator registrator;
  view.RegisterInto(registrator);
  ASSERT_EQ(registrator.GetViews().size(), 1u);
  DeviceViewSpecification& copy = *registrator.GetViews()[0];
  ASSERT_EQ(copy.GetContainers().size(), 1u);
  EXPECT_EQ(copy.GetContainers()[0]->GetHeight(), 40);
  const auto& groups = copy.GetContainers()[0]->GetGroups();
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0]->GetProperties().size(), 1u);
  const DeviceViewPropertySpecification& a = *groups[0]->GetProperties()[0];
  ASSERT_NE(a.GetHiddenIf().Get(), nullptr);
  EXPECT_EQ(a.GetHiddenIf()->propertyName, "m");
  ASSERT_NE(groups[1]->GetDisplayFunction().Get(), nullptr);
  const DeviceViewPropertySpecification& b = *groups[1]->GetProperties()[0];
  ASSERT_NE(b.GetValueFunction().Get(), nullptr);
  EXPECT_TRUE(b.GetValueFunction()->params.empty()) << "three params are handed over as none";

  Brackets provider;
  copy.Localize(&provider);
  EXPECT_EQ(a.GetDisplayCaption(), "<IDS_A>");
  EXPECT_EQ(groups[1]->GetDisplayCaption(), "IDS_G") << "not localizable: the caption itself";
  EXPECT_EQ(b.GetDisplayCaption(), "") << "a registered property starts without display caption";
}

TEST(TapeTable, RowsKeepTheirPositionsAndServerTextsStayText) {
  const FakeDevice device(FakeDevice::Values{{"tapesinfo",
                            "Slot,B1,LTO,10,20;broken,1,2;Drive,B\"2<x>,-,0,0;Slot,B3,LTO,1,2,Yes,2.5"}});
  const std::string markup = RunGroupDisplayFunction("DISPLAY_TAPES", &device, nullptr);
  EXPECT_EQ(markup.rfind("<Grid Margin = '5,0,0,0' VerticalAlignment='Center'>  <Grid.ColumnDefinitions>"
                         "    <ColumnDefinition Width='110'/>",
                         0),
            0u)
      << markup;
  EXPECT_NE(markup.find("<Border Grid.Column='0' Grid.Row='0'><TextBlock Margin = '0,0,30,0' "
                        "FontSize='12' TextAlignment='Left' FontFamily='Arial' "
                        "Foreground='#000000' Text=\"Slot Type\"/></Border>"),
            std::string::npos);
  EXPECT_NE(markup.find("Text=\"Dedulication\""), std::string::npos);
  // Row 1: size total (field 4) before size used (field 3), then the defaults.
  EXPECT_NE(markup.find("Grid.Column='3' Grid.Row='1'><TextBlock Margin = '0,0,30,0' FontSize='12' "
                        "TextAlignment='Left' FontFamily='Segoe UI' Foreground='#646464' Text=\"20\""),
            std::string::npos)
      << markup;
  EXPECT_NE(markup.find("Grid.Column='5' Grid.Row='1'>"), std::string::npos);
  EXPECT_NE(markup.find("Text=\"No\"/></Border><Border Grid.Column='6' Grid.Row='1'>"), std::string::npos);
  EXPECT_EQ(markup.find("Grid.Row='2'"), std::string::npos) << "the broken entry leaves a gap";
  EXPECT_NE(markup.find("Text=\"B&quot;2&lt;x&gt;\""), std::string::npos) << markup;
  EXPECT_NE(markup.find("<Border Grid.Column='2' Grid.ColumnSpan='5' Grid.Row='3'>"), std::string::npos);
  EXPECT_NE(markup.find("Text=\"--- Tape File deleted or moved. ---\""), std::string::npos);
  EXPECT_NE(markup.find("Grid.Column='6' Grid.Row='4'><TextBlock Margin = '0,0,30,0' FontSize='12' "
                        "TextAlignment='Left' FontFamily='Segoe UI' Foreground='#646464' Text=\"2.5\""),
            std::string::npos);
  // Four entries, one skipped: the header row and three data rows.
  std::size_t rows = 0;
  for (std::size_t at = markup.find("<RowDefinition />"); at != std::string::npos;
       at = markup.find("<RowDefinition />", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 4u);
  EXPECT_EQ(markup.substr(markup.size() - 7), "</Grid>");

  Brackets provider;
  EXPECT_NE(RunGroupDisplayFunction("display_tapes", &device, &provider).find("Text=\"&lt;IDS_VT_PROP_BARCODE&gt;\""),
            std::string::npos);
  EXPECT_EQ(RunGroupDisplayFunction("other", &device, nullptr), "");
  const FakeDevice none;
  EXPECT_EQ(RunGroupDisplayFunction("display_tapes", &none, nullptr), "");
}

}  // namespace
