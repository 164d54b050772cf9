// The device item's menu by the device's type, target, parent, mode and the console's
// maintenance mode; its fields, tooltip and list children.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_state.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/model/tests/model_fixtures.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_application.h"
#include "console/shell/controls/console_context_menu.h"
#include "console/tree/snapin_device.h"
#include "console/tree/tests/menu_entries.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/tip_window.h"

namespace {

using tree_testing::Entries;

// The status a plug-in's state rules would give: the device's "test_status" parameter.
class StatusFromParameter : public IDeviceStateEvaluator {
 public:
  // Only the device is looked at. std::stoi throws on text that does not begin with a number, so a
  // device that reaches this evaluator needs a numeric "test_status".
  bool EvaluateDeviceState(unsigned, const std::string&, const Device& device,
                           DeviceStateOverride* state) const override {
    state->kind = std::stoi(device.GetParameter("test_status"));
    state->text = "status " + device.GetParameter("test_status");
    return true;
  }
};

// Builds devices and servers directly, without a real host, and sets the process-wide state that a
// device item reads: the language, the product registry, the maintenance mode, the state evaluator
// and the plug-ins. Whatever a test changes in the last three is put back in TearDown.
class DeviceItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // An edition of the catalogue's form whose servers may connect mirrors to the local host.
    xml::XmlDocument document;
    document.Create();
    // The identification string is the text that Server() puts in brackets, so a server made with
    // "VaVO" belongs to this edition.
    ASSERT_TRUE(document.LoadXml("<MOUNTER identificationString=\"VaVO\"/>"));
    SharedPtr<LumivaneProductInfo> edition(new LumivaneProductInfo());
    ASSERT_TRUE(edition->Load(document.GetRoot()));
    // The edition is added after the catalogue has loaded, and the release at the start of SetUp
    // gives each test a registry of its own to add it to.
    GetLumivaneProductsRegistry().AddProduct(edition);
  }
  // These settings outlive the fixture. The evaluator is a local object of one test, so its
  // pointer must be cleared once that test has ended.
  void TearDown() override {
    Maintenance(false);
    SetDeviceStateEvaluator(nullptr);
    DestroyPluginsManager();
  }
  static void Maintenance(bool on) { GetConfigurationManager().GetApplicationOptions().SetMaintenanceMode(on); }

  // The product goes into the brackets of the identification text, which is how a test chooses the
  // edition. The address is the same for each server, so tests tell servers apart by product only.
  static SharedPtr<Connection> Server(const std::string& product) {
    SharedPtr<Connection> connection(new Connection(HostID("", "127.1.0.21", "3261"), {}, "", {}, true));
    connection->SetIdentificationText(" Lumivane Storage Service v2.1.0.1 (Build 7, [" + product + "], Linux)");
    connection->SetState(Connection::kConnected);
    return connection;
  }
  // The type is built here with the wanted module id, so no type has to be registered. The
  // parameters and type must be set before UpdateState, which works out the state from them. A
  // caller that changes the device afterwards has to call UpdateState again.
  static SharedPtr<Device> MakeDevice(unsigned module, const std::map<std::string, std::string>& parameters) {
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceName", "disk1");
    for (const auto& [name, value] : parameters) device->SetParameter(name, value);
    SharedPtr<DeviceInfo> type(new DeviceInfo("sym", 0, "Image", std::to_string(module), {}, "Image file", false));
    type->SetModuleId(module);
    device->SetDeviceType(type);
    device->UpdateState();
    return device;
  }

  model_testing::ScopedConfigHome home_;
};

// Each row changes one or two conditions against a neighbouring row, so a failing row points at
// the rule that moved. The entries are compared in order and with their signs.
TEST_F(DeviceItemTest, TheMenuFollowsTheDevicesTypeTargetAndModes) {
  struct Case {
    const char* what;
    unsigned module;
    bool maintenance;
    const char* product;
    std::map<std::string, std::string> parameters;
    // Zero stands for a single selected device.
    int mode;
    std::vector<std::string> entries;  // empty: no menu
  };
  const std::map<std::string, std::string> inT1 = {{"TargetName", "t1"}};
  // 33717 needs a target when one device is selected, and mirrors get neither 33716 nor 33717.
  // 33978 needs both the mounting edition and a mirror-like type: 11124 on "VaVO" has it, 11126 on
  // "VaVO" does not. 34143 appears only in maintenance mode, with a plus for 11126 unless its mode
  // is 8. With several selected the type no longer counts: 11121 gains 33716 and 33717 and loses
  // 33978, and plain module 7 gets "34143-". A device with a parent has no menu.
  const Case cases[] = {
      {"plain, no target", 7, false, "LumivaneVSA", {}, 0, {"32838+", "32884+", "33716+"}},
      {"plain in t1", 7, false, "LumivaneVSA", inT1, 0, {"32838+", "32884+", "33716+", "33717+"}},
      {"mirror elsewhere", 11121, false, "LumivaneVSA", inT1, 0, {"32838+", "32884+"}},
      {"mirror on the mounting edition", 11121, false, "VaVO", inT1, 0, {"32838+", "32884+", "33978+"}},
      {"mirror-like on the mounting edition", 11124, false, "VaVO", {}, 0, {"32838+", "32884+", "33978+"}},
      {"mirror-like elsewhere", 11124, false, "LumivaneVSA", {}, 0, {"32838+", "32884+"}},
      {"deduplicated disk", 11126, false, "VaVO", {}, 0, {"32838+", "32884+", "33716+"}},
      {"deduplicated disk, maintenance", 11126, true, "LumivaneVSA", {}, 0,
       {"32838+", "32884+", "34143+", "33716+"}},
      {"deduplicated disk in restore mode, maintenance", 11126, true, "LumivaneVSA", {{"mode", "8"}}, 0,
       {"32838+", "32884+", "34143-", "33716+"}},
      {"plain, maintenance", 7, true, "LumivaneVSA", inT1, 0, {"32838+", "32884+", "33716+", "33717+"}},
      {"mirror, maintenance", 11121, true, "LumivaneVSA", {}, 0, {"32838+", "32884+", "34143-"}},
      {"child device", 7, false, "LumivaneVSA", {{"parent", "ha1"}}, 0, {}},
      {"several selected", 11121, false, "VaVO", inT1, SnapinDevice::kSeveralSelected,
       {"32838+", "32884+", "33716+", "33717+"}},
      {"several selected, maintenance", 7, true, "LumivaneVSA", {}, SnapinDevice::kSeveralSelected,
       {"32838+", "32884+", "34143-", "33716+", "33717+"}},
  };
  for (const Case& c : cases) {
    // Set for each row, because the mode is global and would otherwise carry over from the row
    // before.
    Maintenance(c.maintenance);
    const SharedPtr<SnapinItem> item =
        GetSnapinsStorage().CreateDeviceItem(Server(c.product), MakeDevice(c.module, c.parameters));
    ui::Menu menu;
    const bool shown = item->FillContextMenu(menu, c.mode);
    EXPECT_EQ(shown, !c.entries.empty()) << c.what;
    // The submenu is read only when a menu was filled; for the child device there may be none to
    // dereference.
    EXPECT_EQ(shown ? Entries(*menu.GetSubMenu(0)) : std::vector<std::string>(), c.entries) << c.what;
  }
}

TEST_F(DeviceItemTest, CaptionsNameTheTargetAndTheSelection) {
  // The ampersand in "R&D" is also the mark of a menu mnemonic. Unless the caption escapes it,
  // stripping the mnemonics would lose it from the target's name.
  const SharedPtr<SnapinItem> item =
      GetSnapinsStorage().CreateDeviceItem(Server("LumivaneVSA"), MakeDevice(7, {{"TargetName", "R&D"}}));
  ui::Menu one;
  ASSERT_TRUE(item->FillContextMenu(one, 0));
  EXPECT_EQ(ui::StripMnemonics(one.GetSubMenu(0)->GetCaptionById(33717)), "Detach from Target R&D");
  ui::Menu several;
  ASSERT_TRUE(item->FillContextMenu(several, SnapinDevice::kSeveralSelected));
  // With several devices selected the captions are plural and name no target, even though this
  // device has one.
  const std::pair<int, const char*> captions[] = {{32838, "Remove Selected Devices"},
                                                  {32884, "Force Remove Selected Devices"},
                                                  {33716, "Attach Selected Devices to Target"},
                                                  {33717, "Detach Selected Devices from Target"}};
  for (const auto& [id, caption] : captions) {
    EXPECT_EQ(ui::StripMnemonics(several.GetSubMenu(0)->GetCaptionById(id)), caption) << id;
  }
}

TEST_F(DeviceItemTest, FieldsPreferTheDevicesOwnParameters) {
  SnapinsStorage& storage = GetSnapinsStorage();
  // This device has both "DeviceName" (disk1, from MakeDevice) and "DEVICE_NAME", and the latter
  // must win. The plain device lacks it and falls back to disk1.
  const SharedPtr<SnapinItem> own = storage.CreateDeviceItem(
      Server("LumivaneVSA"),
      MakeDevice(7, {{"DEVICE_NAME", "own name"}, {"TargetName", "t1"}, {"state", "0"}, {"size", "64"}}));
  const SharedPtr<SnapinItem> plain = storage.CreateDeviceItem(Server("LumivaneVSA"), MakeDevice(7, {{"state", "1"}}));
  struct Case {
    // A reference, not a copy: `own` and `plain` have to outlive the table.
    const SharedPtr<SnapinItem>& item;
    const char* key;
    const char* value;
  };
  // Keys match in any case, as "device_name" and "device_state" show. A parameter without special
  // handling, such as "size", is returned as it is, and an unknown key gives an empty text. A
  // missing target is empty too, but a missing LUN shows as "-".
  const Case cases[] = {
      {own, "DEVICE_NAME", "own name"}, {plain, "DEVICE_NAME", "disk1"},  {plain, "device_name", "disk1"},
      {own, "DEVICE_TARGET_NAME", "t1"}, {plain, "DEVICE_TARGET_NAME", ""}, {own, "size", "64"},
      {own, "DEVICE_TYPE", "Image file"}, {plain, "DEVICE_LUN", "-"},      {own, "device_state", "Active"},
      {plain, "DEVICE_STATE", "Non-active"}, {plain, "NAME_COMMON", ""},   {plain, "unknown", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->GetFieldValue(c.key), c.value) << c.key;
  // Codes 2 and 9 give no text. The empty string stands for a device without a state parameter,
  // which reads the same as code 3.
  const std::pair<const char*, const char*> states[] = {{"2", ""}, {"3", "Disabled"}, {"9", ""}, {"", "Disabled"}};
  for (const auto& [state, text] : states) {
    // Tests the first character, so the empty string leaves the parameter out instead of setting
    // it to an empty value.
    const std::map<std::string, std::string> parameters =
        *state != 0 ? std::map<std::string, std::string>{{"state", state}} : std::map<std::string, std::string>{};
    EXPECT_EQ(storage.CreateDeviceItem(Server("LumivaneVSA"), MakeDevice(7, parameters))->GetFieldValue("DEVICE_STATE"),
              text)
        << "state '" << state << "'";
  }
}

TEST_F(DeviceItemTest, TheTooltipTitleFollowsTheStatusCode) {
  StatusFromParameter evaluator;
  // Installed before a device is made, because MakeDevice already works out the state.
  SetDeviceStateEvaluator(&evaluator);
  const std::map<std::string, std::string> attached = {{"TargetName", "t1"}, {"state", "0"}};
  // Starts from a device with a target and state 0, then adds the status the evaluator is to
  // return. The rows for codes 4 and 5 change one of these two conditions and get their codes
  // without a "test_status".
  auto withStatus = [&](const char* status) {
    std::map<std::string, std::string> parameters = attached;
    parameters["test_status"] = status;
    return MakeDevice(7, parameters);
  };
  SharedPtr<Device> serviceMode = withStatus("0");
  serviceMode->ForceWarningMode();
  // MakeDevice settled the state before the warning mode was forced, so it must be worked out
  // again. The evaluator still says 0, yet the code becomes 9.
  serviceMode->UpdateState();
  struct Case {
    int status;
    SharedPtr<Device> device;
    // The checks use only whether this is null; the expected words come from the localized string
    // chosen by the status.
    const char* title;  // null: no tooltip
  };
  const Case cases[] = {
      {0, withStatus("0"), nullptr},
      {1, withStatus("1"), nullptr},
      {2, withStatus("2"), "Warning"},
      {4, MakeDevice(7, {{"TargetName", "t1"}, {"state", "1"}}), "Error"},
      {5, MakeDevice(7, {{"state", "0"}}), "Information"},
      {9, serviceMode, "Information"},
  };
  for (const Case& c : cases) {
    // Confirms that the device really has the row's code before the tooltip is judged by it.
    ASSERT_EQ(c.device->GetStateKind(), c.status);
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateDeviceItem(Server("LumivaneVSA"), c.device);
    EXPECT_EQ(item->HasToolTip(), c.title != nullptr) << c.status;
    ui::TipWindow tip;
    // Called even when the item reports no tooltip, in which case the title and text must stay
    // empty.
    item->FillToolTip(tip);
    EXPECT_EQ(tip.title(), c.title != nullptr ? GetLocalizationManager().GetText(
                                                    c.status == 2   ? "IDS_DEVICE_TIP_WINDOW_TITLE_WARNING"
                                                    : c.status == 4 ? "IDS_DEVICE_TIP_WINDOW_TITLE_ERROR"
                                                                    : "IDS_DEVICE_TIP_WINDOW_TITLE_INFO")
                                              : std::string())
        << c.status;
    EXPECT_EQ(tip.text(), c.title != nullptr ? c.device->GetStateText() : std::string()) << c.status;
  }
}

// A storage device is listed only if the link holds both ways. ha1 names IMAGE1 and image1 names
// HA1 as its parent, which match without regard to case. ha2 names image2, but that device's
// parent is "other", so ha2 lists nothing.
TEST_F(DeviceItemTest, ListsShowTheStorageDeviceThatBelongsToTheDevice) {
  model_testing::FreshDeviceTypes types;
  types->AddDeviceType(model_testing::Type("image", "Image"), 7);
  const SharedPtr<Connection> server = Server("LumivaneVSA");
  server->SetDevices(
      "<response>"
      "<Device><DeviceName>ha1</DeviceName><storage>IMAGE1</storage></Device>"
      "<Device><DeviceName>image1</DeviceName><parent>HA1</parent></Device>"
      "<Device><DeviceName>ha2</DeviceName><storage>image2</storage></Device>"
      "<Device><DeviceName>image2</DeviceName><parent>other</parent></Device>"
      "</response>");
  struct Case {
    const char* device;
    int mode;
    std::vector<std::string> children;
  };
  // ha1 shows its child in mode 2 only; in the tree, mode 1, it has none. image1 names no storage
  // and so has no children.
  const Case cases[] = {
      {"ha1", 2, {"image1"}}, {"ha1", 1, {}}, {"ha2", 2, {}}, {"image1", 2, {}},
  };
  for (const Case& c : cases) {
    const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateDeviceItem(server, server->FindDevice(c.device));
    std::vector<SharedPtr<SnapinItem>> children;
    EXPECT_EQ(item->GetChildren(children, c.mode), static_cast<int>(c.children.size())) << c.device << c.mode;
    std::vector<std::string> names;
    for (const SharedPtr<SnapinItem>& child : children) {
      // The name is the child's own, "image1", not the "IMAGE1" its owner refers to it by.
      names.push_back(child->GetDisplayName());
      EXPECT_EQ(child->GetKind(), SnapinItem::kDevice);
    }
    EXPECT_EQ(names, c.children) << c.device << " mode " << c.mode;
  }
}

// The plug-in module of the tests, loaded by the console's plug-in loader, gives its devices'
// menus their entries and runs its own command.
TEST_F(DeviceItemTest, ThePluginOfTheDeviceAddsItsEntriesAndRunsItsCommand) {
  // Must exist before the plug-ins are loaded, since the plug-in's "MenuDevice" type is looked up
  // in it below.
  model_testing::FreshDeviceTypes types;
  GetPluginsManager().LoadPluginsFromFolder(TEST_PLUGINS_DIR);
  // Fatal checks, because without the plug-in and its type the rest of the test would fail for
  // reasons that say nothing about menus.
  ASSERT_NE(GetPluginsManager().FindPluginByModuleID(11123), nullptr);
  ASSERT_NE(types->FindDeviceType("MenuDevice").Get(), nullptr);
  // A mirror's type, whose plug-in is not loaded.
  types->AddDeviceType(model_testing::Type("mirror", "Mirror"), SnapinDevice::kMirrorModule);
  const SharedPtr<Connection> server = Server("LumivaneVSA");
  // Read only after both types are known, so that each DeviceType text can find its type.
  server->SetDevices(
      "<response><Device><DeviceName>menu1</DeviceName><DeviceType>MenuDevice</DeviceType></Device>"
      "<Device><DeviceName>mirror1</DeviceName><DeviceType>Mirror</DeviceType></Device></response>");
  const SharedPtr<SnapinItem> withPlugin = GetSnapinsStorage().CreateDeviceItem(server, server->FindDevice("menu1"));
  const SharedPtr<SnapinItem> without = GetSnapinsStorage().CreateDeviceItem(server, server->FindDevice("mirror1"));
  ASSERT_NE(withPlugin->GetDevice().Get(), nullptr);
  ASSERT_EQ(withPlugin->GetDevice()->GetModuleId(), 11123u);
  ASSERT_NE(without->GetDevice().Get(), nullptr);

  ui::Menu menu;
  // The same menu object is filled three times. The exact lists below match only if entries of an
  // earlier fill no longer show in the first submenu.
  ASSERT_TRUE(withPlugin->FillContextMenu(menu, 0));
  // The plug-in's entries follow the item's own. 40005 is indented because it sits in the nested
  // "More" menu.
  EXPECT_EQ(Entries(*menu.GetSubMenu(0)),
            (std::vector<std::string>{"32838+", "32884+", "33716+", "40001+", "40002-", "[More]", " 40005+"}));
  ASSERT_TRUE(without->FillContextMenu(menu, 0));
  EXPECT_EQ(Entries(*menu.GetSubMenu(0)), (std::vector<std::string>{"32838+", "32884+"}));
  // A multiple selection shows no plug-in entry.
  ASSERT_TRUE(withPlugin->FillContextMenu(menu, SnapinDevice::kSeveralSelected));
  EXPECT_EQ(Entries(*menu.GetSubMenu(0)), (std::vector<std::string>{"32838+", "32884+", "33716+", "33717+"}));

  const auto& device = static_cast<const SnapinDevice&>(*withPlugin);
  // The last fill showed no plug-in entries, yet 40002 is found: the lookup does not depend on the
  // menu filled last.
  ASSERT_NE(device.GetContextMenuItem(40002), nullptr);
  EXPECT_EQ(device.GetContextMenuItem(40002)->GetCaption(), "Disabled");
  // 40005 lies in the nested menu, and the lookup returns only entries of the top level.
  EXPECT_EQ(device.GetContextMenuItem(40005), nullptr);
  EXPECT_EQ(static_cast<const SnapinDevice&>(*without).GetContextMenuItem(40001), nullptr);

  // Checked before the command runs, because the value later shows the id of the command that ran.
  // 40002 is refused and 40001 is accepted, so the value goes from 0 to 40001.
  EXPECT_EQ(withPlugin->QueryPluginValue(), 0);
  EXPECT_FALSE(withPlugin->OnCommand(40002));
  EXPECT_TRUE(withPlugin->OnCommand(40001));
  EXPECT_EQ(withPlugin->QueryPluginValue(), 40001);
  // The mirror's plug-in is not loaded, so the command is refused and the value is 0, although the
  // other device's plug-in now answers 40001.
  EXPECT_FALSE(without->OnCommand(40001));
  EXPECT_EQ(without->QueryPluginValue(), 0);
}

}  // namespace
