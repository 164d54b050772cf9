// The configuration sheet of a console command over a device read from a storage node on
// loopback: the device's plug-in builds the command's pages, the command's values go in, the
// user changes one on the page, and after Finish the values come back from the execution
// context, the page's ones first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/tests/console_command_for_tests.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/targets_connection.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/commands/wizard_configure_device_command.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "console/wizards/testing/test_page.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "platform/os/dynamic_library.h"
#include "control_client/response.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"

namespace {

// Ties the device to the plug-in: GetInfo registers this id and ReadDevice sets it as the module
// id of the device's type.
constexpr int32_t kPluginId = 7107;
constexpr char kDevice[] = "configured1";

// The name is the one ConfiguringPlugin answers with a page.
class ResizeCommand : public ConsoleCommandForTests {
 public:
  ResizeCommand() : ConsoleCommandForTests("cmdResize") {}
};

// The device's plug-in: the configuration page of "cmdResize" has one text control bound to
// "NewSize"; any other command has no pages.
class ConfiguringPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* registrator) override {
    registrator->Register("", "1.0", &kPluginId, "configuring", "");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  int AddCommandPages(const std::string& command, IWizardExecutionContext* context,
                      IWizardPagesRegistrator* registrator) override {
    // Recorded before the name is checked, so an empty list proves the plug-in was not asked at
    // all, rather than asked about a command it does not know.
    commands.push_back(command);
    pageTemplates.push_back(context->GetPageTemplateId());
    if (command != "cmdResize") return 0;
    // The plug-in owns the page and registers a raw pointer, so the page must outlive the sheet.
    // Another request for "cmdResize" would destroy this page and make a new one.
    page = std::make_unique<TestDescribedPage>(kTestPageTemplate, "resize", "");
    page->AddControls(R"(<controls><input id="size" paramName="NewSize"/></controls>)");
    registrator->RegisterPage(page.get());
    return 0;
  }
  std::vector<std::string> commands;
  std::vector<int> pageTemplates;
  std::unique_ptr<TestDescribedPage> page;
};

class ConfigureDeviceCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper returns from that helper only; this wrapper makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    // The node must be running and logged in before a device can be added to it, and the tests
    // then read that device back through the facade.
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kDevice, "C:\\configured.img", 8));
    // The plug-in is compiled into the test, so the manager gets an empty library pointer along
    // with it.
    std::unique_ptr<os::DynamicLibrary> noModule;
    plugin_ = new ConfiguringPlugin();  // the manager owns it
    ASSERT_EQ(GetPluginsManager().AddPlugin(plugin_, noModule), static_cast<unsigned>(kPluginId));
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp. The manager deletes the plug-in, after which
    // plugin_ must not be used, and the node goes last, once the facade is shut down.
    DestroyPluginsManager();
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // The node's device as the model reads it, of a type the test's plug-in serves.
  SharedPtr<Device> ReadDevice() {
    // The checks here are EXPECT ones because ASSERT macros return without a value, which a
    // function returning a pointer cannot do. Callers therefore test the result for null
    // themselves.
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListDevice(host_, &response, false, 0), 0);
    xml::XmlDocument document;
    document.Create();
    EXPECT_TRUE(document.LoadXml(response.GetXmlText()));
    const xml::XmlNodeList list = document.GetChild("response").GetChildren("Device");
    for (int i = 0; i < list.GetCount(); ++i) {
      SharedPtr<Device> device = CreateDeviceFromXml(list.GetItem(i), &connection_);
      if (device.Get() == nullptr || device->GetDeviceName() != kDevice) continue;
      // The device gets a type built by hand. The first test finds "ImageFile" again as
      // DeviceSymName and "Vorlanset" as ModuleID in the sheet's context.
      SharedPtr<DeviceInfo> type(new DeviceInfo("ImageFile", 0, device->GetDeviceType(),
                                                "Vorlanset", {}, "Image file", false));
      type->SetModuleId(kPluginId);
      device->SetDeviceType(type);
      return device;
    }
    ADD_FAILURE() << "no device " << kDevice << " on the node";
    return {};
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  console_testing::TargetsConnection connection_;
  ConfiguringPlugin* plugin_ = nullptr;
};

TEST_F(ConfigureDeviceCommandTest, ShowsTheCommandsPagesForTheDeviceAndHandsTheValuesBack) {
  const SharedPtr<Device> device = ReadDevice();
  ASSERT_NE(device.Get(), nullptr);
  ResizeCommand command;
  // The constructor already asks the plug-in for pages, so the expectations below hold before the
  // sheet is shown.
  WizardConfigureDeviceCommand sheet(host_, device, &command);
  EXPECT_EQ(plugin_->commands, std::vector<std::string>{"cmdResize"});
  EXPECT_EQ(plugin_->pageTemplates, std::vector<int>{kTestPageTemplate});
  ASSERT_EQ(sheet.GetPageCount(), 1);
  WizardExecutionContext& context = *sheet.GetExecutionContext();
  EXPECT_EQ(context.GetParameterValue("DeviceName"), kDevice) << "the device's own parameters";
  EXPECT_EQ(context.GetParameterValue("ModuleID"), "Vorlanset");
  EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), device->GetDeviceType());
  EXPECT_EQ(context.GetParameterValue("DeviceSymName"), "ImageFile");
  EXPECT_EQ(context.GetParameterValue(WizardExecutionContext::kCurrentHostPort), host_.GetPort().GetText());
  // NewSize is the parameter the page's control is bound to; Unit has no control, so it shows what
  // happens to a value that no page touches.
  sheet.CopyParametersToContext({{"NewSize", "16"}, {"Unit", "MB"}});

  ui::testing::ModalScript script;
  // The handler is only registered here and runs while DoModal below is blocking. Its reference
  // captures stay valid because the sheet and the context outlive that call.
  script.AnswerDialog([&](ui::Dialog&) {
    TestDescribedPage& page = *plugin_->page;
    // The control is read only after the page has recorded a refresh; before that its window might
    // not show the command's value yet.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !page.refreshes.empty(); }));
    // The cast is unchecked and relies on the page having the single input control that
    // AddCommandPages gave it.
    auto* size = static_cast<TextTestControl*>((*page.GetControls())[0].Get());
    EXPECT_EQ(size->GetWindowText(), "16") << "the command's value shows on the page";
    EXPECT_TRUE(sheet.IsFinalPage(-5)) << "one page: it is the last, whatever the index asked";
    size->Type("32");
    sheet.PressButton(ui::psbtn::kFinish);
  });
  EXPECT_EQ(sheet.DoModal(), ui::sheet_id::kWizardFinish);

  std::vector<std::string> values;
  // Walked by index because the order matters as well as the values. The command supplied
  // NewSize=16 and Unit=MB, the user typed 32, and the result must be NewSize=32 followed by
  // Unit=MB. The device's own parameters are filtered out.
  for (int i = 0; i < context.GetParametersCount(); ++i) {
    std::string name;
    std::string value;
    context.GetParameterAt(i, name, value);
    if (name == "NewSize" || name == "Unit") values.push_back(name + "=" + value);
  }
  const std::vector<std::string> expected = {"NewSize=32", "Unit=MB"};
  EXPECT_EQ(values, expected) << "the page's value first, then the others";
}

TEST_F(ConfigureDeviceCommandTest, WithoutACommandOrAPluginTheSheetHasNoPages) {
  const SharedPtr<Device> device = ReadDevice();
  ASSERT_NE(device.Get(), nullptr);
  // Three ways to end up without pages follow: a null command, a sheet constructed with no
  // arguments, and a device whose module id no plug-in has.
  WizardConfigureDeviceCommand none(host_, device, nullptr);
  EXPECT_EQ(none.GetPageCount(), 0);
  WizardConfigureDeviceCommand blank;
  EXPECT_EQ(blank.GetPageCount(), 0);
  // The id becomes 7108 while the plug-in stays registered as 7107, so the lookup finds nothing
  // even though the command is one the plug-in knows.
  device->GetDeviceInfo()->SetModuleId(kPluginId + 1);
  ResizeCommand command;
  WizardConfigureDeviceCommand unserved(host_, device, &command);
  EXPECT_EQ(unserved.GetPageCount(), 0);
  // No pages could also mean that the plug-in was asked and declined; the empty list rules that
  // out for all three sheets.
  EXPECT_TRUE(plugin_->commands.empty());
}

}  // namespace
