// The description schema knows the vocabulary of described pages: their controls, validators,
// message boxes, callbacks, parameters and conditions pass, and a wrong value in one of them
// keeps the whole description out.
#include <gtest/gtest.h>

#include <string>

#include "console/plugins/generic/tests/description_files_test_base.h"

namespace {

// Left open inside the wizard element: the text becomes a complete document only when a page and
// kPageWizardTail follow it. Good and wrong pages share this frame, so a refused load comes from
// the page text alone.
constexpr const char* kPageWizardHead =
    "<?xml version='1.0'?><lumiVanePlugin name='T' version='1.5' uid='500' description='d'>"
    "<resources><icons><icon id='I' sourceLink='i.png' width='16' height='16'/></icons>"
    "</resources><devices/><deviceCreation/><wizards><wizard name='W' deviceType='Disk'>";
constexpr const char* kPageWizardTail = "</wizard></wizards></lumiVanePlugin>";

// The fragments in wrongValues are searched for in this text character by character, so a change
// of spacing, quotes or attribute order here must be made there too.
constexpr const char* kDescribedPage = R"(
 <page name="p" titleID="T" headerID="H" helpID="h">
  <controls>
   <label paramName="a" id="x"><position x="2t" width="100"/>
     <caption groupId="1" width="80">IDS_A</caption><value linkedParam="z">v</value>
     <events><event eventType="OnValueChanged"><do operation="DoSetFocus" targetName="b"/></event></events>
     <validators><requiredValidator errorMessage="E"/></validators></label>
   <inputBox paramName="b" ownAttribute="1"/>
   <panel id="p"><controls><checkBox paramName="c"/></controls></panel>
  </controls>
  <validators>
   <compareValidator validateParamName="a" function="Between" param1="10" param2="20" errorMessage="E">
     <messageFormatter><params><param>[$a$]</param></params></messageFormatter>
     <messageBox body="B" keepResultInParam="r" messageType="Question">
       <button1 caption="C" value="v"><validators><compareValidator validateParamName="r"/></validators></button1>
       <verification text="t" checked="1"/></messageBox>
   </compareValidator>
   <if objectName="a" function="Equal" param1="1"><serverFileValidator validateParamName="f"><host/></serverFileValidator></if>
   <messageBox body="Q" errorMessage="E"><button1 caption="Y" value="y" allowContinue="true"/></messageBox>
  </validators>
  <callbacks><callback name="InstallPackage" errorAction="DeniedNextStep"/></callbacks>
  <parameters><out><repeatPeriod saveIn="p"/></out></parameters>
  <onNextStep><do operation="DoHideWizardPage" targetName="q"/>
    <if objectName="a" function="Empty"><do operation="DoShowWizardPage" targetName="q"/></if></onNextStep>
  <onActivate><serverOperation operation="x"/></onActivate>
 </page>)";

class WizardPageSchemaTest : public plugins_testing::DescriptionFilesTest {};

// The unchanged page has to load first; without that, the null results further down would prove
// nothing about the replaced fragments.
TEST_F(WizardPageSchemaTest, APageWithItsWholeVocabularyPassesAndAWrongValueKeepsItOut) {
  EXPECT_NE(LoadFile("page.plg", std::string(kPageWizardHead) + kDescribedPage + kPageWizardTail), nullptr) << LogText();
  struct Case {
    const char* from;
    const char* to;
  };
  // Each row spoils one place: an unknown comparison name, a width that is no number, an element
  // name in the wrong case, a server operation under onNextStep where the good page has it only
  // under onActivate, and a group id in letters.
  const Case wrongValues[] = {
      {R"(function="Between")", R"(function="Betwixt")"},
      {R"(<position x="2t" width="100"/>)", R"(<position width="wide"/>)"},
      {"<inputBox ", "<InputBox "},
      {"<onNextStep>", "<onNextStep><serverOperation/>"},
      {R"(<caption groupId="1")", R"(<caption groupId="one")"},
  };
  for (const Case& c : wrongValues) {
    // A fresh copy per case keeps the changes from adding up, so each refusal belongs to its own
    // row.
    std::string page = kDescribedPage;
    // Only the first match is replaced. If a fragment is no longer in the page, find gives npos
    // and replace throws std::out_of_range, so a stale row fails instead of passing unnoticed.
    page.replace(page.find(c.from), std::string(c.from).size(), c.to);
    EXPECT_EQ(LoadFile("wrong.plg", std::string(kPageWizardHead) + page + kPageWizardTail), nullptr) << c.to;
  }
}

}  // namespace
