// The picture of a mirrored device's nodes on a described wizard page in a real sheet under the
// offscreen platform: the node-type maps it writes and the boxes it lays out, with a screenshot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/interfaces_draw_control.h"
#include "console/wizards/controls/partners/partner_controls.h"
#include "console/wizards/controls/partners/wizard_control_visual_interfaces_list.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/temporary_folder.h"

namespace {

// Runs the control on a page of a real sheet, so evaluation, layout and screenshot work on a
// window that was really placed. SetUp builds the sheet afresh for each test; a test then feeds
// node lists through Nodes, which evaluates the control at once, and reads the result from the
// context or from Boxes.
class InterfacesListsVisual : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so one folder serves all the fixture's tests and lives until the process ends: the
    // environment variable set from it outlives a single test.
    static test_support::TemporaryFolder home("lumivane-visual-interfaces");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
    InstallPartnerControls();
    sheet_ = std::make_unique<ControlsSheet>();
    ControlsSheet& sheet = *sheet_;
    sheet.AddPage(R"(<page name="nodes"><controls><visualinterfacesList id="nodes" paramName="NodesShown">
        <caption localizable="false">Nodes of the device:</caption><position width="500" height="300"/>
        </visualinterfacesList></controls></page>)");
    sheet.AddPage(R"(<page name="next"/>)");
  }
  WizardExecutionContext& Context() { return *sheet_->wizard.GetExecutionContext(); }
  WizardControlVisualInterfacesList& Visual() {
    return sheet_->ControlOf<WizardControlVisualInterfacesList>(0, "nodes");
  }
  // Each list is separated by semicolons, with one entry per node beyond the new host, which comes
  // from partnerHostName and takes its type from the mode.
  void Nodes(const std::string& mode, const std::string& hosts, const std::string& types, const std::string& ids) {
    Context().SetParameterValue("partnerHostName", "new-node");
    Context().SetParameterValue("deviceMode", mode);
    Context().SetParameterValue("_nodes", hosts);
    Context().SetParameterValue("_nodesType", types);
    Context().SetParameterValue("_nodesId", ids);
    std::string priorities;
    // Gives one "0" per id by replacing each character except the separator: "1;2" becomes "0;0".
    // Ids must have one character here, as "12" would give "00".
    for (char c : ids) priorities += c == ';' ? ";" : "0";
    Context().SetParameterValue("_nodesPriority", priorities);
    Visual().EvaluateValue(&Context());
  }
  std::vector<ui::Rect> Boxes() {
    std::vector<ui::Rect> boxes;
    for (const InterfacesDrawNode& node : Visual().GetDrawing()->GetNodes()) boxes.push_back(node.box);
    return boxes;
  }
  std::unique_ptr<ControlsSheet> sheet_;
};

TEST_F(InterfacesListsVisual, ThreeNodesAreDrawnInPairsAndTheMapsWritten) {
  sheet_->Run([&] {
    ASSERT_NE(Visual().GetDrawing(), nullptr);
    // The boxes expected below are computed from this client size, so a different one has to stop
    // the test here.
    ASSERT_EQ(Visual().GetDrawing()->GetClientSize().width, 500);
    ASSERT_EQ(Visual().GetDrawing()->GetClientSize().height, 300);
    Nodes("1", "node-a;node-b", "1;8", "1;2");
    EXPECT_EQ(Context().GetParameterValue("_g_replicationNodeType"), "#p0=1;#p1=1;#p2=8");
    EXPECT_EQ(Context().GetParameterValue("_g_currNodeType"), "#p1=1;#p2=1");
    // Boxes are 210 by 100 with a margin of 30. The right column ends at 500 - 30 = 470, the
    // second row at 300 - 30 = 270, and the third node starts that row on the left.
    EXPECT_EQ(Boxes(), (std::vector<ui::Rect>{{30, 30, 240, 130}, {260, 30, 470, 130}, {30, 170, 240, 270}}));
    const std::vector<InterfacesDrawNode>& nodes = Visual().GetDrawing()->GetNodes();
    EXPECT_EQ(CInterfacesDrawControl::NodeText(nodes[0]), "Host: new-node\r\nType: Synchronous");
    EXPECT_EQ(CInterfacesDrawControl::NodeText(nodes[2]), "Host: node-b\r\nType: Witness");
    // Taken before the next Nodes call, which replaces the picture.
    EXPECT_TRUE(
        ui::testing::SaveScreenshot(sheet_->wizard, ui::testing::ScreenshotPath("dialogs", "visual_interfaces")));
    EXPECT_EQ(Visual().GetValueObject()->GetValueText(), "success");

    // A type text of two characters is no type; ids one short leave node 0 alone.
    Nodes("12", "node-a;node-b;node-c", "1;1;2", "1;2");
    ASSERT_EQ(Visual().GetDrawing()->GetNodes().size(), 1u);
    EXPECT_EQ(CInterfacesDrawControl::NodeText(Visual().GetDrawing()->GetNodes()[0]), "Host: new-node");
    EXPECT_EQ(Boxes(), (std::vector<ui::Rect>{{30, 30, 240, 130}}));
    // The first call left a map in this parameter, so the empty text shows that it was
    // overwritten.
    EXPECT_EQ(Context().GetParameterValue("_g_currNodeType"), "");
    // A host name is shown as text, never as markup.
    Nodes("2", "<b>x</b>", "2", "1");
    EXPECT_NE(Visual().GetDrawing()->GetMarkupText().find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  });
}

TEST_F(InterfacesListsVisual, LaidOutBoxesSpreadTheRowsOverTheHeight) {
  // The layout function is called directly, without the placed control. A single row stays at the
  // top however high the area is. With two rows the gap is the height less both margins and both
  // rows: 300 - 60 - 200 = 40 puts the second at 170, while 200 - 60 - 200 = -60 puts it at 70.
  const struct {
    size_t nodes;
    int width, height;
    std::vector<ui::Rect> boxes;
  } cases[] = {
      {0, 500, 300, {}},
      {2, 500, 900, {{30, 30, 240, 130}, {260, 30, 470, 130}}},
      {4, 500, 300, {{30, 30, 240, 130}, {260, 30, 470, 130}, {30, 170, 240, 270}, {260, 170, 470, 270}}},
      // Too little height: the gap goes negative and the rows overlap.
      {3, 400, 200, {{30, 30, 240, 130}, {160, 30, 370, 130}, {30, 70, 240, 170}}},
  };
  for (const auto& c : cases) {
    std::vector<InterfacesDrawNode> nodes(c.nodes);
    LayOutInterfacesDrawNodes(nodes, c.width, c.height);
    std::vector<ui::Rect> boxes;
    for (const InterfacesDrawNode& node : nodes) boxes.push_back(node.box);
    EXPECT_EQ(boxes, c.boxes) << c.nodes << " nodes in " << c.width << "x" << c.height;
  }
}

TEST_F(InterfacesListsVisual, WithoutAnyParameterNothingIsRedrawnOrWritten) {
  sheet_->Run([&] {
    // Draws two nodes first, new-node and node-a, so that there is a picture to keep.
    Nodes("1", "node-a", "1", "1");
    WizardExecutionContext empty;
    ASSERT_EQ(empty.GetParametersCount(), 0);
    Visual().EvaluateValue(&empty);
    EXPECT_EQ(Visual().GetDrawing()->GetNodes().size(), 2u) << "the picture stays as it was";
    EXPECT_EQ(empty.GetParametersCount(), 0) << "no node-type map is written";
  });
}

}  // namespace
