// The shipped descriptions over a real storage node: an image-file device and a mirrored device
// made through the control-protocol facade come back through the model's readers with the type,
// state, icons, properties and menu of their description; a device of no loaded description
// belongs to the unknown plug-in. The devices are drawn in a window whose screenshot is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/plugins/loader/unknown_plugin.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/iconnection.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/mirrored_device.h"
#include "console/model/testing/targets_connection.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/generic/property_functions.h"
#include "console/plugins/menus/context_menu_registrator.h"
#include "console/plugins/views/device_view.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

constexpr char kImageTarget[] = "iqn.2026-12.local.lumivane:plugins-image";
constexpr char kMirrorTarget[] = "iqn.2026-12.local.lumivane:plugins-mirror";
constexpr char kImageDevice[] = "imagefile7";
constexpr char kMirrorDevice[] = "Duplane3";
const std::string kPluginsFolder = LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/";

template <class Visit>
void ForEachRecord(const std::string& body, const char* name, const Visit& visit) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(body)) return;
  const xml::XmlNodeList list = document.GetChild("response").GetChildren(name);
  for (int i = 0; i < list.GetCount(); ++i) visit(list.GetItem(i));
}

class DevicesFromServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
    GetLocalizationManager().SetLanguage("en-us");
  }
  void SetUp() override {
    FreeDeviceTypesRegistry();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
  }
  void TearDown() override {
    DestroyPluginsManager();
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
  }

  void AddTarget(const char* target, const char* alias) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, target, alias, false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void MakeImageFileDevice() {
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kImageDevice, "C:\\plugins.img", 12));
    AddTarget(kImageTarget, "plugins-image");
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kImageTarget, kImageDevice, 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void MakeMirroredDevice() {
    ASSERT_TRUE(console_testing::AddMirroredDevice(host_, kMirrorDevice, kMirrorTarget, node_->iscsi_port()));
  }
  // The devices of `from` (the node when null) as the model reads them, with their LUNs and types.
  std::vector<SharedPtr<Device>> ReadDevices(const HostID* from = nullptr) {
    const HostID& host = from != nullptr ? *from : host_;
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListTargets(host, &response, 0), 0);
    ForEachRecord(response.GetXmlText(), "Target", [&](const xml::XmlElement& element) {
      const SharedPtr<Target> target = CreateTargetFromXml(element);
      if (target.Get() != nullptr) connection_.targets.push_back(target);
    });
    EXPECT_EQ(LumivaneFacade::GetListDevice(host, &response, false, 0), 0);
    std::vector<SharedPtr<Device>> devices;
    ForEachRecord(response.GetXmlText(), "Device", [&](const xml::XmlElement& element) {
      const SharedPtr<Device> device = CreateDeviceFromXml(element, &connection_);
      if (device.Get() == nullptr) return;
      device->UpdateState();
      devices.push_back(device);
    });
    return devices;
  }
  static SharedPtr<Device> Named(const std::vector<SharedPtr<Device>>& devices, const std::string& name) {
    for (const auto& device : devices) {
      if (device->GetDeviceName() == name) return device;
    }
    return {};
  }
  // The properties the device's view shows, as caption = value.
  static std::vector<std::string> Properties(const Device& device, const ILanguageDataProvider& language) {
    std::vector<std::string> rows;
    const SharedPtr<DeviceViewSpecification> view = device.GetViewSpecification();
    if (view.Get() == nullptr || view->GetContainers().empty()) return rows;
    for (const auto& group : view->GetContainers()[0]->GetGroups()) {
      for (const auto& property : group->GetProperties()) {
        std::string value = property->GetValueFunction().Get() != nullptr
                                ? EvaluatePropertyFunction(property->GetValueFunction().Get(), &device)
                                : property->GetRawValue(&device);
        if (!property->IsVisible(&device, property->GetRawValue(&device))) continue;
        if (const auto* localization = property->FindValueLocalization(value)) {
          value = language.GetText(localization->GetText());
        }
        rows.push_back(language.GetText(property->GetCaption()) + " = " + value);
      }
    }
    return rows;
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  console_testing::TargetsConnection connection_;
};

// A window of three lists: the devices with their icons, types and states, the properties of
// each, and the entries of each menu.
class DevicesWindow {
 public:
  DevicesWindow() {
    EXPECT_TRUE(window_.Create(nullptr, 0, "DevicesWindow", "Devices", ui::Rect::FromSize(0, 0, 760, 520),
                               ui::style::kPopup | ui::style::kCaption));
    devices_.Create(&window_, 1, "", ui::Rect::FromSize(8, 8, 744, 110), 0);
    properties_.Create(&window_, 2, "", ui::Rect::FromSize(8, 126, 744, 230), 0);
    menu_.Create(&window_, 3, "", ui::Rect::FromSize(8, 364, 744, 148), 0);
    devices_.InsertColumn(0, "Device", 200);
    devices_.InsertColumn(1, "Type", 180);
    devices_.InsertColumn(2, "State", 360);
    properties_.InsertColumn(0, "Device", 200);
    properties_.InsertColumn(1, "Property", 540);
    menu_.InsertColumn(0, "Device", 200);
    menu_.InsertColumn(1, "Menu entry", 400);
    menu_.InsertColumn(2, "Enabled", 120);
    devices_.SetImageList(&icons_, 16);
    menu_.SetImageList(&GetContextMenuImages(), 16);
  }
  void AddDevice(const Device& device, const std::string& type) {
    const int icon = static_cast<int>(icons_.Count()) + 1;
    icons_.SetIcon(static_cast<uint32_t>(icon), device.GetSmallIcon());
    const int row = devices_.InsertItem(-1, device.GetDeviceName(), icon);
    devices_.SetItemText(row, 1, type);
    devices_.SetItemText(row, 2, std::to_string(device.GetStateKind()) + ": " + device.GetStateText());
  }
  void AddProperty(const std::string& device, const std::string& text) {
    const int row = properties_.InsertItem(-1, device);
    properties_.SetItemText(row, 1, text);
  }
  void AddMenu(const std::string& device, const ui::Menu& menu) {
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      const int id = menu.GetItemId(i);
      const int row = menu_.InsertItem(-1, device, id > 0 ? id : ui::ListView::kNoImage);
      menu_.SetItemText(row, 1, menu.GetCaption(i) + (id == ui::Menu::kSubMenuId ? " >" : ""));
      menu_.SetItemText(row, 2, id == ui::Menu::kSubMenuId || menu.IsEnabledById(id) ? "yes" : "no");
    }
  }
  ui::Window& window() { return window_; }

 private:
  ui::Window window_;
  ui::ListView devices_, properties_, menu_;
  ui::ImageManager icons_;
};

TEST_F(DevicesFromServiceTest, DevicesShowWithTheTypeStateIconsPropertiesAndMenuOfTheirDescription) {
  MakeImageFileDevice();
  MakeMirroredDevice();
  PluginsManager& manager = GetPluginsManager();
  manager.LoadAllPluginsFrom(kPluginsFolder);
  manager.SetLanguage("en-us");
  ASSERT_TRUE(manager.HasPlugin(11115));
  ASSERT_TRUE(manager.HasPlugin(11121));

  const std::vector<SharedPtr<Device>> devices = ReadDevices();
  const SharedPtr<Device> image = Named(devices, kImageDevice);
  const SharedPtr<Device> mirror = Named(devices, kMirrorDevice);
  ASSERT_NE(image.Get(), nullptr);
  ASSERT_NE(mirror.Get(), nullptr);

  // Types and their plug-ins.
  ASSERT_TRUE(image->HasDeviceType());
  EXPECT_EQ(image->GetDeviceInfo()->GetTypeName(), "Vorlanset");
  EXPECT_EQ(image->GetDeviceInfo()->GetModuleId(), 11115u);
  EXPECT_EQ(image->GetNameNumber(), 7) << "named by the type's symbolic name";
  ASSERT_TRUE(mirror->HasDeviceType());
  EXPECT_EQ(mirror->GetDeviceInfo()->GetTypeName(), "Du Plane");
  EXPECT_EQ(mirror->GetDeviceInfo()->GetModuleId(), 11121u);
  EXPECT_EQ(mirror->GetDeviceInfo()->GetSymName(), "Duplane");
  IPlugin* imagePlugin = manager.FindPluginForDevice(*image);
  IPlugin* mirrorPlugin = manager.FindPluginForDevice(*mirror);
  ASSERT_NE(imagePlugin, nullptr);
  ASSERT_NE(mirrorPlugin, nullptr);
  const ILanguageDataProvider* imageLanguage = nullptr;
  const ILanguageDataProvider* mirrorLanguage = nullptr;
  imagePlugin->GetLanguageDataProvider(&imageLanguage);
  mirrorPlugin->GetLanguageDataProvider(&mirrorLanguage);
  ASSERT_NE(imageLanguage, nullptr);
  EXPECT_EQ(imageLanguage->GetText(image->GetTypeCaption()), "Image File");
  EXPECT_EQ(mirrorLanguage->GetText(mirror->GetTypeCaption()), "Mirrored Device");

  // States: the image file is open and unbuffered; the lone mirror node is what its status says.
  EXPECT_EQ(image->GetStateKind(), 1) << image->GetStateText();
  EXPECT_EQ(image->GetStateText(), "The image file is open");
  const std::string status = mirror->GetParameter("ha_synch_status");
  const int mirrorKind = status == "1" ? 1 : status == "2" ? 6 : status == "3" ? 4 : 0;
  EXPECT_EQ(mirror->GetStateKind(), mirrorKind) << "ha_synch_status " << status;

  // Icons from the theme through the descriptions' table.
  EXPECT_FALSE(image->GetSmallIcon().IsNull());
  EXPECT_EQ(image->GetSmallIcon().size().width, 16);
  EXPECT_FALSE(image->GetLargeIcon().IsNull());
  EXPECT_EQ(image->GetLargeIcon().size().width, 32);
  EXPECT_FALSE(mirror->GetSmallIcon().IsNull());
  EXPECT_FALSE(image->GetSmallIcon().SameAs(mirror->GetSmallIcon()));

  // Properties of the views.
  const std::vector<std::string> imageRows = Properties(*image, *imageLanguage);
  EXPECT_EQ(imageRows, (std::vector<std::string>{
                           "Name = imagefile7", std::string("Target = ") + kImageTarget,
                           "Image file = C:\\plugins.img", "Size = 12 MB", "Asynchronous mode = Yes",
                           "Buffering = No"}))
      << ::testing::PrintToString(imageRows) << "\n(file: " << image->GetParameter("file") << ")";
  const std::vector<std::string> mirrorRows = Properties(*mirror, *mirrorLanguage);
  ASSERT_GE(mirrorRows.size(), 3u);
  EXPECT_EQ(mirrorRows[0], std::string("Name = ") + kMirrorDevice);

  // Menus: translated entries, the remove entry disabled while the device is on a target.
  ui::Menu imageMenu;
  MenuContextMenuRegistrator imageEntries(imageMenu, nullptr);
  imagePlugin->BuildContextMenu(image.Get(), &imageEntries);
  ASSERT_EQ(imageMenu.GetItemCount(), 3);
  EXPECT_EQ(imageMenu.GetCaption(0), "Properties");
  EXPECT_EQ(imageMenu.GetCaption(2), "Remove Device");
  EXPECT_FALSE(imageMenu.IsEnabledById(imageMenu.GetItemId(2)));
  EXPECT_TRUE(GetContextMenuImages().Contains(static_cast<uint32_t>(imageMenu.GetItemId(0))))
      << "the menu's icons are registered under their command ids";
  ui::Menu mirrorMenu;
  MenuContextMenuRegistrator mirrorEntries(mirrorMenu, nullptr);
  mirrorPlugin->BuildContextMenu(mirror.Get(), &mirrorEntries);
  // The mirrored device's own commands, every one the plug-in binds; its properties and
  // removal are the console's menu's.
  std::vector<std::string> mirrorCaptions;
  for (int i = 0; i < mirrorMenu.GetItemCount(); ++i) mirrorCaptions.push_back(mirrorMenu.GetCaption(i));
  EXPECT_EQ(mirrorCaptions, (std::vector<std::string>{"Synchronize", "Add Replica", "Replication Manager",
                                                      "Snapshot Manager", "Interface Manager", "Connect to Local Host"}));

  DevicesWindow window;
  window.AddDevice(*image, imageLanguage->GetText(image->GetTypeCaption()));
  window.AddDevice(*mirror, mirrorLanguage->GetText(mirror->GetTypeCaption()));
  for (const std::string& row : imageRows) window.AddProperty(kImageDevice, row);
  for (const std::string& row : mirrorRows) window.AddProperty(kMirrorDevice, row);
  window.AddMenu(kImageDevice, imageMenu);
  window.AddMenu(kMirrorDevice, mirrorMenu);
  window.window().Show(true);
  ui::testing::PumpUntil([&] { return window.window().IsVisible(); });
  EXPECT_TRUE(ui::testing::SaveScreenshot(window.window(), ui::testing::ScreenshotPath("plugins", "devices")));
  window.window().Destroy();
}

TEST_F(DevicesFromServiceTest, ADeviceOfNoLoadedDescriptionBelongsToTheUnknownPlugin) {
  MakeMirroredDevice();
  // Only the image-file description is there: the mirrored device is nobody's.
  os::testing::TempFolder plugins;
  const std::string folder = plugins.path() + "/Plugins/";
  std::filesystem::create_directories(folder + "ImageFile/Localizations");
  std::filesystem::copy(kPluginsFolder + "ImageFile", folder + "ImageFile",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  PluginsManager& manager = GetPluginsManager();
  manager.LoadAllPluginsFrom(folder);
  ASSERT_FALSE(manager.HasPlugin(11121));

  const SharedPtr<Device> mirror = Named(ReadDevices(), kMirrorDevice);
  ASSERT_NE(mirror.Get(), nullptr);
  ASSERT_TRUE(mirror->HasDeviceType());
  EXPECT_EQ(mirror->GetDeviceInfo()->GetTypeName(), "Unknown");
  EXPECT_EQ(mirror->GetDeviceInfo()->GetModuleId(), kUnknownPluginModuleId);
  EXPECT_EQ(manager.FindPluginForDevice(*mirror), manager.Lookup(kUnknownPluginModuleId));
  EXPECT_FALSE(mirror->GetSmallIcon().IsNull()) << "the console's unknown-device icon";
  const SharedPtr<DeviceViewSpecification> view = mirror->GetViewSpecification();
  ASSERT_NE(view.Get(), nullptr);
  ASSERT_EQ(view->GetContainers().size(), 1u);
  const auto& properties = view->GetContainers()[0]->GetGroups()[0]->GetProperties();
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[0]->GetName(), "file");
  EXPECT_EQ(properties[1]->GetName(), "DeviceHeaderPath");
  EXPECT_FALSE(properties[0]->GetRawValue(mirror.Get()).empty()) << "the mirror's image file shows";
}

// A server answering with values no real service gives: they show as what they are.
TEST_F(DevicesFromServiceTest, HostileServerValuesShowAsText) {
  using storage_service::control::ControlReply;
  using test_support::ScriptedControlPeer;
  ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  const HostID server(peer.address(), std::to_string(peer.control_port()));
  CLVResponse login;
  ASSERT_EQ(LumivaneFacade::Login(server, &login, "root", peer.password()), 0);

  const std::string longName = "imagefile" + std::string(100000, '9');
  const std::string markup = "<b>&amp;\"'</b>";
  ControlReply devices;
  devices.Field("DeviceName", longName).Field("DeviceId", "id1").Field("DeviceType", "Vorlanset")
      .Field("TargetName", "iqn.hostile:t").Field("file", markup).Field("size", "1099511627776")
      .Field("state", "0").Field("asyncmode", markup).Field("buffering", "no");
  devices.Field("DeviceName", "Duplane-1").Field("DeviceId", "id2").Field("DeviceType", "Du Plane")
      .Field("TargetName", "iqn.hostile:t").Field("state", "0").Field("size", "-5")
      .Field("ha_synch_status", "99999999999999999999").Field("ha_partner_nodes_count", "2147483647")
      .Field("ha_node_type", "-1");
  devices.Field("DeviceName", "odd").Field("DeviceId", "id3").Field("DeviceType", markup)
      .Field("TargetName", "iqn.hostile:t");
  constexpr int kMany = 3000;
  for (int i = 0; i < kMany; ++i) {
    devices.Field("DeviceName", "imagefile" + std::to_string(i)).Field("DeviceId", "m" + std::to_string(i))
        .Field("DeviceType", "Vorlanset").Field("TargetName", "iqn.hostile:t").Field("size", "18446744073709551615")
        .Field("state", "0");
  }
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"devices\"", devices);
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"targets\"",
             ControlReply().Field("TargetName", "iqn.hostile:t").Field("TargetId", "iqn.hostile:t"));

  PluginsManager& manager = GetPluginsManager();
  manager.LoadAllPluginsFrom(kPluginsFolder);
  manager.SetLanguage("en-us");
  const std::vector<SharedPtr<Device>> read = ReadDevices(&server);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kMany + 3));
  const SharedPtr<Device> image = Named(read, longName);
  const SharedPtr<Device> mirror = Named(read, "Duplane-1");
  const SharedPtr<Device> odd = Named(read, "odd");
  const SharedPtr<Device> many = Named(read, "imagefile0");
  ASSERT_NE(image.Get(), nullptr) << "the whole long name";
  ASSERT_NE(mirror.Get(), nullptr);
  ASSERT_NE(odd.Get(), nullptr);
  ASSERT_NE(many.Get(), nullptr);
  EXPECT_EQ(manager.FindPluginForDevice(*odd), manager.Lookup(kUnknownPluginModuleId));
  const ILanguageDataProvider* imageLanguage = nullptr;
  const ILanguageDataProvider* mirrorLanguage = nullptr;
  manager.FindPluginForDevice(*image)->GetLanguageDataProvider(&imageLanguage);
  manager.FindPluginForDevice(*mirror)->GetLanguageDataProvider(&mirrorLanguage);
  ASSERT_NE(imageLanguage, nullptr);
  ASSERT_NE(mirrorLanguage, nullptr);

  const std::vector<std::string> imageRows = Properties(*image, *imageLanguage);
  EXPECT_EQ(imageRows, (std::vector<std::string>{"Name = " + longName, "Target = iqn.hostile:t",
                                                 "Image file = " + markup, "Size = 1024 PB",
                                                 "Asynchronous mode = " + markup, "Buffering = No"}));
  EXPECT_EQ(Properties(*many, *imageLanguage),
            (std::vector<std::string>{"Name = imagefile0", "Target = iqn.hostile:t", "Size = 17179869184 PB"}))
      << "sizes beyond the units count in the largest";
  EXPECT_EQ(image->GetStateText(), "The image file is open");
  EXPECT_EQ(mirror->GetStateKind(), 0) << "no state of the description fits the status";
  const std::vector<std::string> mirrorRows = Properties(*mirror, *mirrorLanguage);
  ui::Menu mirrorMenu;
  MenuContextMenuRegistrator mirrorEntries(mirrorMenu, nullptr);
  manager.FindPluginForDevice(*mirror)->BuildContextMenu(mirror.Get(), &mirrorEntries);
  EXPECT_EQ(mirrorMenu.GetItemCount(), 6) << "the mirrored device's commands, whatever its values";

  DevicesWindow window;
  window.AddDevice(*image, imageLanguage->GetText(image->GetTypeCaption()));
  window.AddDevice(*mirror, mirrorLanguage->GetText(mirror->GetTypeCaption()));
  window.AddDevice(*odd, odd->GetDeviceType());
  for (const std::string& row : imageRows) window.AddProperty("imagefile999...", row);
  for (const std::string& row : mirrorRows) window.AddProperty("Duplane-1", row);
  window.AddMenu("Duplane-1", mirrorMenu);
  window.window().Show(true);
  ui::testing::PumpUntil([&] { return window.window().IsVisible(); });
  EXPECT_TRUE(ui::testing::SaveScreenshot(window.window(), ui::testing::ScreenshotPath("plugins", "hostile_devices")));
  window.window().Destroy();
}

TEST_F(DevicesFromServiceTest, ANameWithACdataEndReachesTheServerWhole) {
  PluginsManager& manager = GetPluginsManager();
  manager.LoadAllPluginsFrom(kPluginsFolder);
  auto* plugin = dynamic_cast<GenericPlugin*>(manager.Lookup(11115));
  ASSERT_NE(plugin, nullptr);
  WizardExecutionContext context;
  context.SetParameterValue("RunWizardName", "WzCreateNewVirtualImage");
  context.SetParameterValue("DeviceName", "odd]]>name");
  LVCommandBuilder command("add");
  plugin->PrepareAddDeviceCommand(&context, command);
  command.AddParam("fileName", "C:\\none.img");
  // The plug-in hands "DiskID" to every add command, and the image-file module's
  // add line takes no disk id: the product drops it, the transform's test mode refuses it.
  const bool strictLines = CLVConnectTransformTo::UnusedParametersFail();
  CLVConnectTransformTo::SetUnusedParametersFail(false);
  CLVResponse response;
  const int sent = LumivaneFacade::SendCommand(host_, &response, command.GetXml());
  CLVConnectTransformTo::SetUnusedParametersFail(strictLines);
  ASSERT_EQ(sent, 0) << response.GetDescription();
  // The service refuses the name, and its answer quotes the whole name it received.
  EXPECT_FALSE(response.IsOK());
  EXPECT_NE(response.GetDescription().find("'odd]]>name'"), std::string::npos)
      << response.GetDescription();
}

}  // namespace
