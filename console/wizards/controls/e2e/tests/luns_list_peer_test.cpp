// The LUN list on a described page under the offscreen platform, against the scripted
// control-protocol peer as the wizard's server (no node has LumiPack containers): the rows of a
// container listing, grey rows for mounted units, the chosen unit and its size, a container
// chosen anew on the page before, and answers that leave the rows as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_luns_list.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/pump.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Reply = ScriptedControlPeer::ControlReply;

// The part shared by the listing requests for every container. Counting lines with it therefore
// counts all listings, while RequestFor completes it to the exact line for one path.
constexpr char kRequest[] = "control LSFS -Query:\"LumiPackContainer\" -ContainerPath:";

Reply Listing(std::string body) {
  Reply reply = Reply::Ok();
  reply.xmlBody = std::move(body);
  return reply;
}

// The peer matches the whole line, so the path has to be quoted just as the client quotes it: for
// busy the line ends in -ContainerPath:"busy".
std::string RequestFor(const std::string& path) { return kRequest + ("\"" + path + "\""); }

class LunsListPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The column titles are compared as English text, so the language is fixed first.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    server_ = HostID("127.0.0.1", std::to_string(peer_.control_port()));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(server_, &reply, "root", peer_.password()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // Covers three cases in one answer: units inside the container, a unit with no attributes,
    // which still gets a row of blanks, and LUN 9 outside the container element, which must not be
    // listed.
    peer_.Reply(Match::kExact, RequestFor("C:\\packs\\one.lpc"),
                Listing("<response><LumiPackContainer LPContainerPath=\"C:\\packs\\one.lpc\">"
                        "<LUnit LUN=\"0\" ReadOnly=\"no\" LUNSize=\"1024\" Mounted=\"YES\" DeviceName=\"lsfs1\"/>"
                        "<LUnit LUN=\"1\" LUNSize=\"2048\" Mounted=\"true\" DeviceName=\"lsfs2\"/><LUnit/>"
                        "</LumiPackContainer><LUnit LUN=\"9\" LUNSize=\"9\" DeviceName=\"direct\"/></response>"));
    // Here no container element is present and the unit sits directly under the response; such a
    // unit is listed.
    peer_.Reply(Match::kExact, RequestFor("C:\\packs\\two.lpc"),
                Listing("<response><LUnit LUN=\"5\" LUNSize=\"512\" Mounted=\"no\" DeviceName=\"d5\"/></response>"));
    peer_.Reply(Match::kExact, RequestFor("busy"), Reply::Failure(500, "Busy"));
    // A server's own form: name=value lines, which the client turns into a document.
    peer_.Reply(Match::kExact, RequestFor("C:\\packs\\three.lpc"),
                Reply::Ok().Field("LPContainerPath", "C:\\packs\\three.lpc").Field("LUN", "3").Field("LUNSize", "300")
                    .Field("Mounted", "Yes").Field("DeviceName", "d3"));
    // The command succeeds, but the document's root is not a response. The list has to treat this
    // like a failure.
    peer_.Reply(Match::kExact, RequestFor("garbled"), Listing("<answer/>"));
    sheet = std::make_unique<ControlsSheet>();
    sheet->AddPage(R"(<page name="choose"/>)");
    // The path is an expression, so the page before can change which container is listed. This
    // page has index 1, the one used by List and ArriveWith.
    sheet->AddPage(R"(<page name="luns"><controls>
        <lunsList id="luns" paramName="Lun" containerPath="[$ContainerPath$]" paramLunSize="LunSize">
          <caption localizable="false">LUNs of the container:</caption></lunsList></controls></page>)");
    sheet->AddPage(R"(<page name="next"/>)");
    Context().SetParameterValue("CurrentHostIP", "127.0.0.1");
    Context().SetParameterValue("CurrentHostPort", server_.GetPort().GetText());
  }
  // The sheet and the client close before the peer stops, so neither is left talking to a server
  // that has gone.
  void TearDown() override {
    sheet.reset();
    LumivaneFacade::Shutdown();
    peer_.Stop();
  }
  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }
  ui::ListView& List() { return *sheet->ControlOf<WizardControlLunsList>(1, "luns").GetListWindow(); }
  // Chooses `path` on the first page and comes to the list, which asks the server once more.
  void ArriveWith(const std::string& path) {
    // The list asks on entering its page. When the sheet already stands there, it has to go back
    // first so that Next enters the page again.
    if (sheet->wizard.GetActiveIndex() == 1) sheet->wizard.PressButton(ui::psbtn::kBack);
    Context().SetParameterValue("ContainerPath", path);
    // Counted before Next is pressed; counted later, the new request might already be included and
    // the wait below would never see one more.
    const size_t asked = peer_.CountLines(kRequest);
    sheet->wizard.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return peer_.CountLines(kRequest) == asked + 1; })) << path;
  }
  // Writes a row as its four cells, each followed by a bar, then the word grey if it has colours
  // of its own. An unmounted unit of 512 reads "5|512|no|d5|", and a blank row reads "||||".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < List().GetItemCount(); ++row) {
      std::string text;
      for (int column = 0; column < 4; ++column) text += List().GetItemText(row, column) + "|";
      rows.push_back(text + (List().HasRowColors(row) ? "grey" : ""));
    }
    return rows;
  }

  ScriptedControlPeer peer_;
  HostID server_;
  std::unique_ptr<ControlsSheet> sheet;
};

TEST_F(LunsListPeerTest, ListsTheContainersUnitsAndTheChosenOnesSize) {
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\one.lpc"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0|1024|YES|lsfs1|grey", "1|2048|true|lsfs2|", "||||"}))
        << "the container's units only; YES greys, true does not";
    EXPECT_EQ(List().GetColumnText(0) + List().GetColumnText(1) + List().GetColumnText(2) + List().GetColumnText(3),
              "LUNSizeMountedDevice");
    auto& luns = sheet->ControlOf<WizardControlLunsList>(1, "luns");
    // Storing with no row selected must leave both the value and the size parameter empty, not
    // fall back to the first row.
    luns.StoreWindowValue();
    EXPECT_EQ(luns.GetValueObject()->GetText(), "") << "nothing chosen";
    EXPECT_EQ(Context().GetParameterValue("LunSize"), "");
    // Row 1 is LUN 1 of size 2048, so the value and the size parameter come from the same row.
    List().SetItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    luns.StoreWindowValue();
    EXPECT_EQ(luns.GetValueObject()->GetText(), "1");
    EXPECT_EQ(Context().GetParameterValue("LunSize"), "2048");
  });
}

// Rows may outlive a failed answer only while they belong to the container being asked for. The
// steps cover both sides: two.lpc fails after its own listing and keeps its row, while busy and
// garbled follow another container and must clear the list.
TEST_F(LunsListPeerTest, AnotherContainerChosenBeforeIsListedAndFailedAnswersKeepOnlyItsOwnRows) {
  // The container two.lpc answers once, then fails.
  int asked = 0;
  // Takes the place of the fixed answer from SetUp for this path. The counter makes the first
  // request succeed and each later one fail.
  peer_.Respond(Match::kExact, RequestFor("C:\\packs\\two.lpc"), [&](const std::string&) {
    return ++asked == 1 ? Listing("<response><LUnit LUN=\"5\" LUNSize=\"512\" Mounted=\"no\" DeviceName=\"d5\"/></response>")
                        : Reply::Failure(500, "Busy");
  });
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\one.lpc"));
    ASSERT_EQ(List().GetItemCount(), 3);
    ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\three.lpc"));
    // "Yes" greys the row here as "YES" does for one.lpc, so letter case does not matter, whereas
    // "true" and "no" leave a row plain.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"3|300|Yes|d3|grey"})) << "read from the server's lines";
    ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\two.lpc"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"5|512|no|d5|"})) << "the container chosen now";
    ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\two.lpc"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"5|512|no|d5|"})) << "its failed answer keeps its own rows";
    for (const char* failing : {"busy", "garbled"}) {
      ASSERT_NO_FATAL_FAILURE(ArriveWith(failing));
      EXPECT_TRUE(Rows().empty()) << failing << ": the rows listed are another container's";
      // Lists one.lpc again, so the next failing path has foreign rows to clear and the selection
      // after the loop has a row 1 to choose.
      ASSERT_NO_FATAL_FAILURE(ArriveWith("C:\\packs\\one.lpc"));
    }
    auto& luns = sheet->ControlOf<WizardControlLunsList>(1, "luns");
    List().SetItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    // The selected unit belongs to one.lpc. Once busy has failed, neither that unit nor its size
    // may reach the wizard's parameters.
    ASSERT_NO_FATAL_FAILURE(ArriveWith("busy"));
    luns.StoreWindowValue();
    EXPECT_EQ(luns.GetValueObject()->GetText(), "") << "no unit of another container is chosen";
    EXPECT_EQ(Context().GetParameterValue("LunSize"), "");
  });
  // One request per arrival: the failed answer was not followed by a retry.
  EXPECT_EQ(peer_.CountLines(RequestFor("C:\\packs\\two.lpc")), 2u);
}

}  // namespace
