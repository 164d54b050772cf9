#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/model/device.h"
#include "console/pages/controls/control_render_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "platform/os/tests/file_text.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/temporary_folder.h"

namespace {

class ExecutionContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    device_.Reset(new Device());
    for (const char* name : {"A", "B", "C", "D", "E"}) device_->SetParameter(name, "dev");
    device_->SetParameter("DevicePassword", "hunter2");
  }
  // A control parameter `name` whose control holds `value`.
  void AddControl(const std::string& name, const std::string& value) {
    SharedPtr<WizardPageControl> control = AddTestControlParameter(context_, name);
    control->SetValue(value);
  }
  WizardExecutionContext context_;
  SharedPtr<Device> device_;
};

TEST_F(ExecutionContextTest, AControlValueWinsOverAUserValueWhichWinsOverTheDevice) {
  context_.SetParameterValue("A", "usr");
  context_.SetParameterValue("B", "usr");
  context_.SetParameterValue("D", "usr");
  AddControl("A", "ctl");
  AddControl("B", "");
  AddControl("C", "");
  context_.SetDevice(device_, false);
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"A", "ctl"}, {"B", "usr"}, {"C", "dev"}, {"D", "usr"}, {"E", "dev"}, {"", ""}, {"F", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(context_.GetParameterValue(c.name), c.value) << c.name;

  // Setting goes to the control, else to a parameter the device has, else to a user value.
  context_.SetParameterValue("C", "typed");
  EXPECT_EQ(context_.GetGenericParameterValue("C"), "typed");
  context_.SetParameterValue("E", "changed");
  EXPECT_EQ(device_->GetParameter("E"), "changed");
  EXPECT_FALSE(context_.HasParameter("E")) << "a device-only name is no context parameter";
  context_.SetParameterValue("G", "new");
  EXPECT_TRUE(context_.HasParameter("G"));

  // The combined order: the generic parameters, then the user-defined ones.
  ASSERT_EQ(context_.GetParametersCount(), 7);
  std::string name;
  std::string value;
  context_.GetParameterAt(0, name, value);
  EXPECT_EQ(name + "=" + value, "A=ctl");
  context_.GetParameterAt(3, name, value);
  EXPECT_EQ(name + "=" + value, "A=usr");
  context_.GetParameterAt(7, name, value);
  EXPECT_EQ(name + value, "");
  EXPECT_EQ(context_.GetParameterName(6), "G");
  EXPECT_THROW(context_.GetGenericParameterName(3), std::out_of_range);
  EXPECT_TRUE(context_.IsGenericParameterActualAt(3));
}

TEST_F(ExecutionContextTest, AHiddenPagesControlGivesWayButStaysInTheDump) {
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  WizardFormTemplate wizard(281, false);
  WizardExecutionContext& context = *wizard.GetExecutionContext();
  TestDescribedPage page(kTestPageTemplate, "Details", "Details");
  page.AddControls(R"(<controls><input paramName="Pool"><value>p1</value></input></controls>)");
  wizard.AddPage(&page);
  SharedPtr<WizardPageControl> pool = page.FindControl("Pool");
  ControlRenderContext layout(nullptr, &page);
  pool->WizardPageControl::PlaceOnPage(&layout);  // on the page, without windows
  pool->LoadFromContext();
  context.SetParameterValue("Pool", "typed");
  context.SetRunWizardName("wizard");  // a user-defined parameter beside it

  EXPECT_EQ(context.GetParameterValue("Pool"), "typed");
  context.SetPageVisible("DETAILS", false);
  EXPECT_FALSE(context.IsPageVisible("details")) << "page names in any case";
  EXPECT_TRUE(context.IsPageVisible("never recorded"));
  EXPECT_EQ(context.GetGenericParameterValue("Pool"), "");
  EXPECT_FALSE(context.IsGenericParameterActual("Pool"));
  std::string error;
  EXPECT_TRUE(pool->Validate(error)) << "a control of a hidden page passes";
  EXPECT_EQ(context.GetParameterValue("Pool"), "");
  context.SetDevice(device_, false);
  device_->SetParameter("Pool", "device pool");
  EXPECT_EQ(context.GetParameterValue("Pool"), "device pool");
  std::string dump;
  context.Dump(dump);
  EXPECT_NE(dump.find("Pool='typed'\r\n"), std::string::npos) << dump;
  context.SetPageVisible("Details", true);
  EXPECT_EQ(context.GetParameterValue("Pool"), "typed");
  EXPECT_EQ(context.GetPageTemplateId(), 229) << "no wizard set another";
}

TEST_F(ExecutionContextTest, TheDumpListsEveryKindAndMasksSecretsAlsoInsideTheGenericParameters) {
  AddControl("Name", "disk1");
  AddControl("ChapSecret", "s3cret");
  context_.SetParameterValue("RunWizardName", "AddImageFile");
  context_.SetParameterValue(WizardExecutionContext::kGenParamsXml,
                             "<parameters><Name>disk1</Name><UserPassword>pa&lt;ss</UserPassword>"
                             "</parameters>");
  std::string dump = "before\r\n";
  context_.Dump(dump);
  EXPECT_EQ(dump,
            "before\r\n"
            "--------------------Wizard context dump begin---------------------------------\r\n"
            "Generic parameters\r\n"
            "Name='disk1'\r\n"
            "ChapSecret='***'\r\n"
            "\r\n"
            "User defined parameters\r\n"
            "RunWizardName='AddImageFile'\r\n"
            "GEN_PARAMS_XML='<parameters><Name>disk1</Name><UserPassword>***</UserPassword>"
            "</parameters>'\r\n"
            "--------------------Wizard context dump end-----------------------------------");

  context_.SetDevice(device_, false);
  dump.clear();
  context_.Dump(dump);
  EXPECT_NE(dump.find("\r\nDevice information\r\nA='dev'\r\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("DevicePassword='***'\r\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("hunter2"), std::string::npos);
}

TEST_F(ExecutionContextTest, ShownValuesHideSecretsByNameAndInsideTheGenericParameters) {
  const struct {
    const char* name;
    const char* value;
    const char* shown;
  } cases[] = {
      {"Login", "root", "root"},
      {"password", "x", "***"},
      {"peerSECRET", "x", "***"},
      // The mirror wizard's CHAP chains, logins and types too: every node's CHAP settings.
      {"_CHAPLogin", "#p1=0b;#p2=partner", "***"},
      {"_chapName", "#p1=0b", "***"},
      {"_CHAPType", "#p1=none;#p2=CHAP", "***"},
      {"partnerCHAPLogin", "x", "x"},
      {"GEN_PARAMS_XML", "<parameters><chapSecret>x</chapSecret><a>1</a></parameters>",
       "<parameters><chapSecret>***</chapSecret><a>1</a></parameters>"},
      {"GEN_PARAMS_XML", "<parameters><a>1</a>", "***"},  // not a document: nothing shown
      {"GEN_PARAMS_XML", "<parameters><a><Password>x</Password><b>2</b></a></parameters>",
       "<parameters><a><Password>***</Password><b>2</b></a></parameters>"},  // at any depth
      {"GEN_PARAMS_XML", "<UserPassword>x</UserPassword>", "<UserPassword>***</UserPassword>"},
      {"GEN_PARAMS_XML", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownParameterValue(c.name, c.value), c.shown) << c.name;
}

// An operation may copy a secret under any name; the trace and the dump still hide its value.
TEST_F(ExecutionContextTest, ASecretCopiedUnderAnotherNameStaysHiddenInTheTraceAndTheDump) {
  const test_support::TemporaryFolder folder("wizard-trace");
  LogManager& log = GetLogManager();
  log.Open("trace.log", folder.path() + "/", false);
  log.SetTraceEnabled(true);
  context_.SetDevice(device_, false);
  context_.SetParameterValue("Extra", context_.GetParameterValue("DevicePassword"));
  context_.SetParameterValue("UserSecret", "s3cret");
  context_.SetParameterValue("Copy", context_.GetParameterValue("UserSecret"));
  EXPECT_EQ(context_.GetParameterValue("Extra"), "hunter2") << "the value itself is kept";
  log.SetTraceEnabled(false);
  log.Stop();
  const std::string trace = os::testing::ReadWholeFile(folder.Path("trace.log"));
  EXPECT_NE(trace.find("SetParameterValue(\"Extra\", \"***\")"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("s3cret"), std::string::npos) << trace;
  std::string dump;
  WizardExecutionContext fresh;
  fresh.SetParameterValue("Early", "pa55");  // listed before the secret it copies
  fresh.SetParameterValue("ZPassword", "pa55");
  fresh.Dump(dump);
  EXPECT_NE(dump.find("Early='***'"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("pa55"), std::string::npos) << dump;
}

TEST_F(ExecutionContextTest, ResetKeepsOtherUserValuesAndTheHostSetsItsFourParameters) {
  AddControl("Name", "disk1");
  context_.SetRunWizardName("w");
  context_.SetParameterValue("Other", "kept");
  context_.SetPageVisible("p", false);
  context_.ResetParameters();
  EXPECT_EQ(context_.GetGenericParametersCount(), 0);
  EXPECT_EQ(context_.GetRunWizardName(), "");
  EXPECT_TRUE(context_.HasParameter("DeviceSymName"));
  EXPECT_EQ(context_.GetParameterValue("Other"), "kept");
  EXPECT_TRUE(context_.IsPageVisible("p"));

  const HostID node("node1", "127.0.0.1", "3261");
  context_.SetHost(node);
  EXPECT_EQ(context_.GetParameterValue("CurrentHostName"), node.GetHostName());
  EXPECT_EQ(context_.GetParameterValue("HostID"), node.GetValueText());
  EXPECT_EQ(context_.GetParameterValue("CurrentHostIP"), "127.0.0.1");
  EXPECT_EQ(context_.GetParameterValue("CurrentHostPort"), "3261");
  EXPECT_EQ(context_.GetConnection().Get(), nullptr) << "no saved connection of that server";
  context_.SetHost(HostID());
  EXPECT_EQ(context_.GetParameterValue("HostID"), "");
  context_.SetParameterValue("hostName", "127.0.0.2");
  context_.SetParameterValue("port", "3262");
  EXPECT_EQ(context_.GetHostID().GetIPAddressText(), "127.0.0.2");
}

}  // namespace
