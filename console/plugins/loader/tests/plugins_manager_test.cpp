// The plug-in loader over a plug-ins folder of modules built by the tests: which plug-ins load,
// which are refused or logged, what they register, and that unloading leaves no plug-in alive.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_product_info.h"
#include "console/plugins/loader/device_registration.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/plugins/loader/unknown_plugin.h"
#include "console/plugins/views/device_view.h"
#include "console/services/log_manager.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Module(const std::string& name) {
  return std::string(TEST_PLUGINS_DIR) + "/" + name + ".so";
}

class PluginsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins_ = root_.path() + "/Plugins/";
    Place("a_mirror", Module("test_plugin_mirror"));
    Write("a_mirror/ignored.plg", Description("Ignored", 40));
    Place("b_twin", Module("test_plugin_twin"));
    Place("c_described", Module("test_plugin_described"));
    Place("d_bare", Module("test_plugin_bare"));
    Place("f_refusing", Module("test_plugin_refusing"));
    Place("h_unwizarded", Module("test_plugin_unwizarded"));
    Write("e_files/only.plg", Description("File", 13));
    Write("e_files/broken.plg", "<lumiVanePlugin name=\"Broken\" uid=\"not a number\"/>");
    Write("top.plg", Description("Top", 41));
    GetLogManager().Open("lvconsolelog.plugins.log", root_.path() + "/logs/", false);
    FreeDeviceTypesRegistry();
  }
  void TearDown() override {
    ReleaseLogManager();
    FreeDeviceTypesRegistry();
  }

  static std::string Description(const std::string& name, int uid) {
    return "<?xml version=\"1.0\"?><lumiVanePlugin name=\"" + name + "\" version=\"1.0\" uid=\"" +
           std::to_string(uid) +
           "\" description=\"from a file\"><resources><icons><icon id=\"I\" sourceLink=\"\" "
           "width=\"0\" height=\"0\"/></icons></resources><devices/><deviceCreation/><wizards/>"
           "</lumiVanePlugin>";
  }
  void Place(const std::string& folder, const std::string& module) {
    fs::create_directories(plugins_ + folder);
    fs::copy_file(module, plugins_ + folder + "/" + fs::path(module).filename().string());
  }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(plugins_ + path).parent_path());
    std::ofstream(plugins_ + path) << text;
  }
  std::string LogText() {
    ReleaseLogManager();
    std::ifstream in(root_.path() + "/logs/lvconsolelog.plugins.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int Alive(os::DynamicLibrary& module) {
    return module.FunctionNamed<int (*)()>("TestPluginsAlive")();
  }

  os::testing::TempFolder root_;
  std::string plugins_;
};

TEST_F(PluginsManagerTest, APluginClaimingModuleIdZeroIsRefusedAndNotKept) {
  Write("g_zero/zero.plg", Description("Zero", 0));
  PluginsManager manager;
  manager.LoadAllPluginsFrom(plugins_);
  EXPECT_EQ(manager.FindPluginByName("Zero"), nullptr);
  EXPECT_FALSE(manager.HasPlugin(0));
}

TEST_F(PluginsManagerTest, LoadsModulesBeforeDescriptionsAndTheFirstOfAnIdWins) {
  PluginsManager manager;
  manager.LoadAllPluginsFrom(plugins_);

  std::vector<std::string> names;
  for (int i = 0; i < manager.GetPluginCount(); ++i) names.push_back(manager.GetPluginInfo(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Unknown plugin", "Mirror", "Described", "File", "Refusing"}));
  EXPECT_EQ(manager.GetPluginInfo(0)->GetModuleId(), static_cast<int32_t>(kUnknownPluginModuleId));
  EXPECT_EQ(manager.FindPluginByName("Twin"), nullptr) << "module id 7 was taken by Mirror";
  EXPECT_EQ(manager.FindPluginByName("Ignored"), nullptr) << "a folder with a module ignores .plg";
  EXPECT_EQ(manager.FindPluginByName("Top"), nullptr) << "files of the plug-ins folder itself";
  EXPECT_EQ(manager.Lookup(12), manager.FindPluginByName("Described"));
  EXPECT_EQ(manager.GetPluginInfo(2)->GetVersion(), "2.5");
  EXPECT_TRUE(manager.HasPlugin(13));
  EXPECT_FALSE(manager.HasPlugin(40));
  EXPECT_THROW(manager.GetPlugin(5), std::invalid_argument);
  EXPECT_THROW(manager.GetPluginInfo(-1), std::invalid_argument);
  xml::XmlDocument catalogue;
  catalogue.Create();
  ASSERT_TRUE(catalogue.LoadXml(R"(<Ferrowyn><plugins><plugin uid="7" name="m"/>)"
                                R"(<plugin uid="13" name="f"/><plugin uid="99" name="x"/></plugins></Ferrowyn>)"));
  LumivaneProductInfo product;
  product.Load(catalogue.GetRoot());
  EXPECT_EQ(manager.GetPlugins(&product),
            (std::vector<IPlugin*>{manager.Lookup(7), manager.Lookup(13)}))
      << "only the product's plug-ins that are loaded";
  EXPECT_EQ(manager.GetPlugins().front(), manager.Lookup(7)) << "by module id";

  const std::string log = manager.GetPluginCount() > 0 ? LogText() : "";
  EXPECT_NE(log.find("Failed to load test_plugin_bare.so"), std::string::npos) << log;
  EXPECT_EQ(log.find("file=" + plugins_ + "d_bare"), std::string::npos)
      << "a module without a description gets no line from the loader: " << log;
  EXPECT_NE(log.find("Failed to load test_plugin_unwizarded.so"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to load broken.plg"), std::string::npos) << log;
  EXPECT_NE(log.find("Load plugin was FAILED! Reason="), std::string::npos) << log;
  EXPECT_NE(log.find("LoadPluginFromDllResource FAILED! Reason=Element 'lumiVanePlugin': Missing "
                     "child element(s). Expected is one of ( wizards, dialogs, commands, contextMenu, "
                     "propertiesViews, deviceStates )., line=2, file=" +
                     plugins_ + "h_unwizarded/test_plugin_unwizarded.so"),
            std::string::npos)
      << "a description without wizards fails the schema: " << log;
}

TEST_F(PluginsManagerTest, DeclarationsAreRegisteredWithTheirModuleIdAndViewsFindTheirTypeIgnoringCase) {
  PluginsManager manager;
  manager.LoadAllPluginsFrom(plugins_);
  DeviceTypesRegistry& registry = GetDeviceTypesRegistry();
  SharedPtr<DeviceInfo> mirror = registry.FindDeviceType("MirrorDevice");
  ASSERT_NE(mirror.Get(), nullptr);
  EXPECT_EQ(mirror->GetModuleId(), 7u);
  ASSERT_NE(mirror->GetViewSpecification().Get(), nullptr);
  EXPECT_EQ(mirror->GetViewSpecification()->GetDeviceType(), "MIRRORDEVICE");
  EXPECT_EQ(manager.FindPluginForDeviceInfo(mirror), manager.Lookup(7));
  EXPECT_EQ(registry.FindDeviceType("RefusingDevice").Get(), nullptr) << "its registration failed";
  std::vector<std::string> types;
  for (const SharedPtr<DeviceInfo>& type : registry.GetTypes()) types.push_back(type->GetTypeName());
  EXPECT_EQ(types, (std::vector<std::string>{"Unknown", "MirrorDevice", "Described Disk"}))
      << "a type without a name is not registrable";
  const SharedPtr<DeviceInfo> described = registry.FindDeviceType("described disk");
  ASSERT_NE(described.Get(), nullptr);
  EXPECT_EQ(described->GetModuleId(), 12u);
  EXPECT_EQ(described->GetSymName(), "described");
  EXPECT_EQ(described->GetGroupId(), 0);
  ASSERT_NE(described->GetViewSpecification().Get(), nullptr) << "the description's view";
  ASSERT_EQ(described->GetViewSpecification()->GetContainers().size(), 1u);
  EXPECT_EQ(described->GetViewSpecification()->GetContainers()[0]->GetGroups()[0]->GetProperties()[0]->GetName(),
            "file");

  // A device finds its plug-in through its type, by its "DeviceType".
  Device device;
  device.SetParameter("DeviceType", "mirrordevice");
  EXPECT_EQ(manager.FindPluginForDevice(device), manager.Lookup(7));
  struct Refuse : IModuleFilter {
    bool IsModuleAdmitted(unsigned) const override { return false; }
  } refuse;
  EXPECT_EQ(manager.FindPluginForDevice(device, &refuse), nullptr) << "its only type is refused";
}

TEST_F(PluginsManagerTest, NotificationsStopAtThePluginThatClearsGoOn) {
  PluginsManager manager;
  manager.LoadAllPluginsFrom(plugins_);
  ConsoleNotificationResult result;
  EXPECT_TRUE(manager.NotifyPlugins(1, nullptr, nullptr, &result));
  EXPECT_FALSE(manager.NotifyPlugins(2, nullptr, nullptr, &result));
  EXPECT_FALSE(result.GetGoOn());
}

TEST_F(PluginsManagerTest, UnloadingDestroysEveryPluginAndARefusedOneAtOnce) {
  // Our own holds keep the modules mapped after the manager has unloaded them.
  os::DynamicLibrary mirror, twin;
  {
    PluginsManager manager;
    manager.LoadAllPluginsFrom(plugins_);
    ASSERT_EQ(mirror.Open(plugins_ + "a_mirror/test_plugin_mirror.so"), os::kErrorSuccess);
    ASSERT_EQ(twin.Open(plugins_ + "b_twin/test_plugin_twin.so"), os::kErrorSuccess);
    EXPECT_EQ(Alive(mirror), 1);
    EXPECT_EQ(Alive(twin), 0) << "the refused plug-in is destroyed, not leaked";
    manager.UnloadAll();
    EXPECT_EQ(manager.GetPluginCount(), 0);
    EXPECT_EQ(manager.Lookup(7), nullptr);
  }
  EXPECT_EQ(Alive(mirror), 0);
}

// A FIFO named like a module or a description would hold the console's start in its open.
TEST_F(PluginsManagerTest, FilesThatAreNoRegularFileAreSkippedWithoutWaiting) {
  fs::create_directories(plugins_ + "g_fifo");
  ASSERT_EQ(mkfifo((plugins_ + "g_fifo/stuck.so").c_str(), 0600), 0);
  fs::create_directories(plugins_ + "i_fifo");
  ASSERT_EQ(mkfifo((plugins_ + "i_fifo/stuck.plg").c_str(), 0600), 0);
  PluginsManager manager;
  manager.LoadAllPluginsFrom(plugins_);
  EXPECT_TRUE(manager.HasPlugin(13)) << "the other folders still load";
  const std::string log = LogText();
  EXPECT_NE(log.find("Not a regular file, not loaded: " + plugins_ + "g_fifo/stuck.so"), std::string::npos) << log;
  EXPECT_NE(log.find("Not a regular file, not loaded: " + plugins_ + "i_fifo/stuck.plg"), std::string::npos) << log;
}

TEST_F(PluginsManagerTest, AMissingPluginsFolderLeavesTheBuiltInPluginAndAWarning) {
  PluginsManager manager;
  manager.LoadAllPluginsFrom(root_.path() + "/NoPlugins/");
  EXPECT_EQ(manager.GetPluginCount(), 1);
  EXPECT_TRUE(manager.HasPlugin(kUnknownPluginModuleId));
  EXPECT_NE(LogText().find("Plugins directory not found: " + root_.path() + "/NoPlugins/"),
            std::string::npos);
}

}  // namespace
