// The extended device list's reading of its description and the rows it makes of a server's
// devices: which devices are free and of a listed kind, and how their sizes show.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/devices_list_ex_rows.h"
#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"

namespace {

// One description carries each part the first test checks. Its three items get their captions in
// three ways: IDS_A is a key to look up, ParamB names a context parameter, and Plain is marked as
// literal text. The host element holds names of parameters, not values, and the ReturnValue
// attributes name parameters too.
constexpr char kDescription[] = R"(<devicesListEx paramName="Device" editable="false">
    <listItems><item value="a">IDS_A</item><item value="b" valueFromContext="ParamB"/>
      <item value="c" localizable="false">Plain</item></listItems>
    <createButton visible="false"><position width="90"/><caption>IDS_CREATE</caption></createButton>
    <host><hostName valueFrom="PartnerHost"/><port valueFrom="PartnerPort"/>
      <authenticationType valueFrom="PartnerAuth"/><userName valueFrom="PartnerUser"/>
      <password valueFrom="PartnerPassword"/><chapName/><chapSecret/><peerName/><peerSecret/>
      <mutualCHAP/><secureChannel/></host>
    <filters><filtersItem deviceModuleID="Vorlanset" runWizardName="WzCreateNewVirtualImage"/>
      <filtersItem deviceModuleID="RamDrive"/></filters>
    <ReturnValues><ReturnValue deviceName="ChosenName" deviceDiskSize="ChosenSize"/>
      <ReturnValue deviceName="OtherName" deviceDiskSize="OtherSize"/></ReturnValues>
  </devicesListEx>)";

}  // namespace

TEST(DevicesListExTest, ReadsItemsButtonHostFiltersAndReturnValues) {
  SharedPtr<WizardPageControl> control = ReadControl(kDescription);
  auto& list = As<WizardControlDevicesListEx>(control);
  // The table holds just the two keys that need a lookup. Plain is left out on purpose: it must
  // come through Localize unchanged, because its item says localizable="false".
  const TestTexts texts{{"IDS_A", "Item A"}, {"IDS_CREATE", "Create..."}};
  list.Localize(&texts);
  // The count is asserted rather than expected, because the lines below index the list up to 2.
  ASSERT_EQ(list.GetListItems().size(), 3u);
  EXPECT_EQ(list.GetListItems()[0]->caption, "Item A");
  EXPECT_TRUE(list.GetListItems()[1]->fromContext);
  EXPECT_EQ(list.GetListItems()[1]->caption, "ParamB") << "a context item shows its parameter's name";
  EXPECT_EQ(list.GetListItems()[2]->caption, "Plain");
  EXPECT_EQ(list.GetCreateButtonText(), "Create...");
  // This stops the test on a null host, since the next check dereferences it.
  ASSERT_NE(list.GetRemoteHost(), nullptr);
  EXPECT_EQ(list.GetRemoteHost()->password, "PartnerPassword") << "only the parameter's name is held";
  EXPECT_EQ(list.GetFilters().size(), 2u);
  EXPECT_EQ(list.GetReturnValues().size(), 2u);
  std::string display;
  // The value set is the item's value, not its caption. The display text is then found by matching
  // "a" to its item and giving that item's caption.
  list.SetValue("a");
  list.GetDisplayText(display);
  EXPECT_EQ(display, "Item A") << "a list that is not editable shows the item's caption";
  // Clone hands over a new object, which the SharedPtr then owns. The filters must come with it,
  // as a clone without them would match no kind of device.
  SharedPtr<WizardPageControl> clone(list.Clone());
  EXPECT_EQ(As<WizardControlDevicesListEx>(clone).GetFilters().size(), 2u);
}

// An element name that matches no control gives null instead of a default control, so a misspelt
// case in a description is noticed.
TEST(DevicesListExTest, ElementNameIsMatchedWithItsCase) {
  EXPECT_NE(CreateWizardControl("devicesListEx").Get(), nullptr);
  EXPECT_EQ(CreateWizardControl("deviceslistex").Get(), nullptr);
  EXPECT_EQ(CreateWizardControl("DevicesListEx").Get(), nullptr);
}

TEST(DevicesListExTest, OnlyFreeDevicesOfAListedKindBecomeRowsWithTheirSizes) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us")) << "the unit names are the console's";
  // The key is the device module's ID; the second string stays empty here because the rows are
  // chosen by kind alone.
  const std::map<std::string, std::string> filters = {{"Vorlanset", ""}, {"RamDrive", ""}};
  struct Case {
    const char* what;
    SharedPtr<Device> device;
    std::map<std::string, std::string> filters;
    const char* text;  // nullptr: not listed
    const char* bytes;
  };
  // Image sizes come in two 32-bit halves: high 1 and low 1073741824 make 4294967296 + 1073741824
  // = 5368709120 bytes, shown as 5 GB. A plain size counts megabytes, so 1023 gives 1023 * 1048576
  // = 1072693248 bytes. A RAM disk stays in MB below 1024, while an image is shown in GB even when
  // small: 8 MB is 0.0078 GB, rounded to 0.01. The lower-case ramdrive row shows that the RAM
  // disk's size rule does not depend on the case of the kind.
  const Case cases[] = {
      {"an image file of 2 GiB", MakeDevice("Vorlanset", {{"DeviceName", "img1"}, {"ImageSizeHigh", "0"},
                                                           {"ImageSizeLow", "2147483648"}}),
       filters, "img1: 2 GB", "2147483648"},
      {"an image above 4 GiB", MakeDevice("Vorlanset", {{"DeviceName", "img2"}, {"ImageSizeHigh", "1"},
                                                         {"ImageSizeLow", "1073741824"}}),
       filters, "img2: 5 GB", "5368709120"},
      {"a RAM disk of 1023 MB", MakeDevice("RamDrive", {{"DeviceName", "ram1"}, {"size", "1023"}}), filters,
       "ram1: 1023 MB", "1072693248"},
      {"a RAM disk of 1024 MB", MakeDevice("ramdrive", {{"DeviceName", "ram2"}, {"size", "1024"}}),
       {{"ramdrive", ""}}, "ram2: 1 GB", "1073741824"},
      {"an image file that gives its size in MB", MakeDevice("Vorlanset", {{"DeviceName", "img3"}, {"size", "8"}}),
       filters, "img3: 0.01 GB", "8388608"},
      {"attached to a target", MakeDevice("Vorlanset", {{"DeviceName", "t"}, {"TargetName", "iqn.x:y"}}), filters,
       nullptr, nullptr},
      {"with a parent", MakeDevice("Vorlanset", {{"DeviceName", "p"}, {"parent", "img1"}}), filters, nullptr,
       nullptr},
      {"in state 1", MakeDevice("Vorlanset", {{"DeviceName", "s"}, {"state", "1"}}), filters, nullptr, nullptr},
      {"a kind no filter names", MakeDevice("Duplane", {{"DeviceName", "ha"}}), filters, nullptr, nullptr},
      {"a description without filters", MakeDevice("Vorlanset", {{"DeviceName", "img"}}), {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Each device is listed alone, so a row can come from no other case. An empty filter map gives
    // no kinds, and then nothing is listed: missing filters do not mean that everything is
    // accepted.
    const std::vector<DevicesListExRow> rows = ListFreeDevices({c.device}, KindsOf(c.filters));
    if (c.text == nullptr) {
      EXPECT_TRUE(rows.empty()) << c.what;
      continue;
    }
    // The row must exist before rows[0] is read. A failure here leaves the whole test, so the
    // later cases are not run.
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(DevicesListExRowText(rows[0]), c.text) << c.what;
    EXPECT_EQ(rows[0].sizeBytes, c.bytes) << c.what;
  }
}
