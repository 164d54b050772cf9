// The ALUA preferred paths list on a described page under the offscreen platform: its rows from
// the context's host lists and the remote host, the boxes an asynchronous node never takes,
// the clicks on them, and the access states and summary it hands back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_alua_preferred_list.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_record.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Alua = WizardControlALUAPreferredList;

// The values of the hosts and remoteHost attributes are names of context parameters, the same ones
// Parameters() sets. The summary goes to ALUASummary, while the states are the control's own
// value.
constexpr char kPage[] = R"(<page name="alua"><controls>
  <ALUAPreferredList id="alua" paramName="ALUAStates" keepPreferredListInParam="ALUASummary">
    <caption localizable="false">Preferred paths:</caption>
    <position height="120"/>
    <hosts value="Hosts" priority="Priorities" nodeType="Types" separator="Separator"/>
    <remoteHost value="Remote" priority="RemotePriority" nodeType="RemoteType"/>
  </ALUAPreferredList></controls></page>)";

// Each test adds the page, sets the parameters and works on the control inside Run, while its
// window exists.
class ALUAPreferredListTest : public DescribedPageTest {
 protected:
  void SetUp() override {
    DescribedPageTest::SetUp();
    // The expected captions, node types and summaries are English texts, so the language must be
    // fixed before a page is built.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  // The remote host defaults to an asynchronous C of priority 3, so a test need only give the
  // lists. Types are passed as numbers: "1" shows as Synchronous, "2" as Asynchronous.
  void Parameters(const std::string& hosts, const std::string& priorities, const std::string& types,
                  const std::string& separator, const std::string& remote = "C",
                  const std::string& remotePriority = "3", const std::string& remoteType = "2") {
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"Hosts", hosts},
                                      {"Priorities", priorities},
                                      {"Types", types},
                                      {"Separator", separator},
                                      {"Remote", remote},
                                      {"RemotePriority", remotePriority},
                                      {"RemoteType", remoteType}}) {
      Context().SetParameterValue(name, value);
    }
  }
  Alua& Control() { return sheet->ControlOf<Alua>(0, "alua"); }
  // "host priority type optimised" for each row.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const Alua::Row& row : Control().GetRows()) {
      rows.push_back(row.host + " " + std::to_string(row.priority) + " " + row.nodeType + (row.optimized ? " +" : " -"));
    }
    return rows;
  }
  // Storing comes first, so that the states and the summary parameter both reflect the boxes as
  // they are now. The result reads "states | summary".
  std::string Stored() {
    Control().StoreWindowValue();
    return Control().GetValueObject()->GetValueText() + " | " + Context().GetParameterValue("ALUASummary");
  }
  // A user's click on the box of row `row`.
  void ClickBox(int row) { ClickReportBox(*Control().GetReport(), row, Alua::kOptimizedColumn); }
};

// Hosts A and B of priorities 2 and 1 and a remote asynchronous C: A and B optimised, C grey and
// never checked; the states follow the priorities 1, 2, 3.
TEST_F(ALUAPreferredListTest, TwoSynchronousHostsAndAnAsynchronousRemoteGiveTheirStatesByPriority) {
  sheet->AddPage(kPage);
  // Set before Run, because the rows are filled as the page is shown; no call to FillRows follows
  // here.
  Parameters("A;B", "2;1", "1;1", ";");
  sheet->Run([&] {
    // Rows keep the order of the host list, with the remote host last, whatever their priorities
    // are.
    ASSERT_EQ(Rows(), (std::vector<std::string>{"A 2 1 +", "B 1 1 +", "C 3 2 -"}));
    ui::ReportControl& report = *Control().GetReport();
    ASSERT_EQ(report.GetColumnCount(), 3);
    EXPECT_EQ(report.GetColumn(1)->caption, "ALUA Optimized");
    EXPECT_EQ(report.records().all()[0]->GetItem(Alua::kTypeColumn)->text, "Synchronous");
    EXPECT_EQ(report.records().all()[2]->GetItem(Alua::kTypeColumn)->text, "Asynchronous");
    EXPECT_EQ(report.GetCellLook(2, 0).text_color, (ui::Color{128, 128, 128})) << "an asynchronous row is grey";
    // States are listed by rising priority, 0 for optimised and 1 for not: B (1) gives 0, A (2)
    // gives 0, C (3) gives 1. The summary names hosts in row order instead, so A precedes B.
    EXPECT_EQ(Stored(), "0,0,1 | ALUA preferred A, B");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "alua_paths")));

    ClickBox(2);
    ClickBox(0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A 2 1 -", "B 1 1 +", "C 3 2 -"})) << "C takes no click";
    // Only A changed, and its priority of 2 makes it the middle state.
    EXPECT_EQ(Stored(), "0,1,1 | ALUA preferred B");
    ClickBox(1);
    EXPECT_EQ(Stored(), "1,1,1 | ALUA preferred is \"No Preferences\"");
  });
}

// One set of host lists with the rows they must make; `stored` is the text Stored() returns for
// them.
struct RowsCase {
  const char* name;
  const char* hosts;
  const char* priorities;
  const char* types;
  const char* separator;
  const char* remotePriority;
  std::vector<std::string> rows;
  const char* stored;
};

TEST_F(ALUAPreferredListTest, TheHostListsMakeRowsOnlyWhenTheyAgree) {
  // Two cases need tracing. Priority 1 given twice fills one state, so three rows store only two,
  // and B's 1 replaces A's 0. Numbers may carry a base prefix: 0x10 is 16, 017 is 15 and "x" is 0,
  // so the order is B, C, A and the states are 0,1,0.
  const RowsCase cases[] = {
      {"unequal lists: only the remote row", "A;B;D", "1;2", "1;1;1", ";", "3", {"C 3 2 -"},
       "1 | ALUA preferred is \"No Preferences\""},
      {"no separator: one host of the whole text", "A;B", "1", "1", "", "3", {"A;B 1 1 +", "C 3 2 -"},
       "0,1 | ALUA preferred A;B"},
      {"one priority twice: the later row's state", "A;B", "1;1", "1;2", ";", "3", {"A 1 1 +", "B 1 2 -", "C 3 2 -"},
       "1,1 | ALUA preferred is \"No Preferences\""},
      {"hexadecimal and not a number", "A;B", "0x10;x", "1;1", ";", "017", {"A 16 1 +", "B 0 1 +", "C 15 2 -"},
       "0,1,0 | ALUA preferred A, B"},
      {"only asynchronous rows", "A", "1", "2", ";", "3", {"A 1 2 -", "C 3 2 -"},
       "1,1 | ALUA preferred is \"No Preferences\""},
  };
  sheet->AddPage(kPage);
  // Gives Next a page to go to.
  sheet->AddPage(R"(<page name="next"/>)");
  sheet->Run([&] {
    for (const RowsCase& c : cases) {
      Parameters(c.hosts, c.priorities, c.types, c.separator, "C", c.remotePriority);
      // The page is already shown, so changed parameters reach the rows only through this call; it
      // replaces the rows of the case before.
      Control().FillRows();
      EXPECT_EQ(Rows(), c.rows) << c.name;
      EXPECT_EQ(Stored(), c.stored) << c.name;
    }
    // Next stores the value as the page leaves.
    Parameters("A;B", "2;1", "1;1", ";");
    // The last case left "No Preferences" in ALUASummary, so the text expected below cannot be a
    // leftover of the loop.
    Control().FillRows();
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(Context().GetParameterValue("ALUASummary"), "ALUA preferred A, B");
  });
}

}  // namespace
