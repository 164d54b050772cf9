// The description schema knows the vocabulary of page callbacks and parameters, described
// dialogs, the validators that run a page operation or a dialog's checks, and the commands a
// wizard runs: all of it passes, and a wrong value in one of them keeps the description out.
#include <gtest/gtest.h>

#include <string>

#include "console/plugins/generic/tests/description_files_test_base.h"

namespace {

// Loads one description that uses the whole vocabulary and expects a plug-in, then loads copies
// with a single fragment changed and expects null for each. The head opens the root element and
// the body closes it, so the two make a document only when joined. The first load is the baseline:
// without it, a null from a changed copy would prove nothing.
constexpr const char* kDialogsHead =
    "<?xml version='1.0'?><lumiVanePlugin name='T' version='1.5' uid='501' description='d'>"
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons>"
    "</resources><devices/><deviceCreation/>";
// The fragments in wrongValues are searched for in this text letter by letter, so a change of
// spacing or quotes here needs the same change there.
constexpr const char* kDialogsBody = R"(
 <wizards><wizard name="W" deviceType="Disk">
  <onWizardBeforeAddDevice><execute><command name="cmdPrepare"/></execute></onWizardBeforeAddDevice>
  <onWizardFinished>
   <command name="cmdResize" description="IDS_RESIZE">
    <params><param name="size" valueFrom="NewSize"/><param name="unit">MB</param></params></command>
   <if objectName="Mode" function="Equal" param1="fast"><command name="cmdFast"/></if>
  </onWizardFinished>
  <onWizardRollBack><command name="cmdUndo"/></onWizardRollBack>
  <page name="p">
   <validators>
    <do operation="DoSetContextParamValue" targetName="p.Mode" value="x" errorMessage="E"/>
    <runDialogsValidators dlgName="settings" allowContinue="no"/>
   </validators>
   <callbacks><callback name="InstallPackage" errorAction="CloseWizard" shouldRun="yes"
     param1="[$x$]" errorMessage="E" keepResultInParam="r"/></callbacks>
   <parameters><out><repeatPeriod saveIn="Period"/><taskId saveIn="Task"/></out>
     <in><partnerDeviceType saveIn="Partner"/></in></parameters>
  </page>
 </wizard></wizards>
 <dialogs>
  <dialog name="settings" titleID="T" helpID="h" deviceType="Disk" width="400" height="200">
   <controls><inputBox paramName="Size"/></controls>
   <validators><compareValidator validateParamName="Size" function="NotEmpty"/></validators>
  </dialog>
  <dialog name="empty"/>
 </dialogs></lumiVanePlugin>)";

class DialogsCommandsSchemaTest : public plugins_testing::DescriptionFilesTest {};

TEST_F(DialogsCommandsSchemaTest, TheWholeVocabularyPassesAndAWrongValueKeepsItOut) {
  EXPECT_NE(LoadFile("dialogs.plg", std::string(kDialogsHead) + kDialogsBody), nullptr) << LogText();
  struct Case {
    const char* from;
    const char* to;
  };
  // Each replacement leaves the XML well formed, so the refusal comes from the schema and not from
  // the parser. The value closewizard differs from the accepted one only in case.
  const Case wrongValues[] = {
      {R"(errorAction="CloseWizard")", R"(errorAction="closewizard")"},
      {R"(width="400")", R"(width="wide")"},
      {R"(<onWizardRollBack><command)", R"(<onWizardRollBack><run)"},
      {R"(<parameters><out>)", R"(<parameters><outs/><out>)"},
      {R"(<do operation="DoSetContextParamValue")", R"(<do operation="DoEverything")"},
      {R"(<dialog name="empty"/>)", R"(<dialog name="empty"><pages/></dialog>)"},
  };
  for (const Case& c : wrongValues) {
    std::string body = kDialogsBody;
    // Were a fragment no longer in the body, find would give npos and replace would throw
    // std::out_of_range, so a stale case fails instead of loading the unchanged text.
    body.replace(body.find(c.from), std::string(c.from).size(), c.to);
    EXPECT_EQ(LoadFile("wrong.plg", std::string(kDialogsHead) + body), nullptr) << c.to;
  }
}

}  // namespace
