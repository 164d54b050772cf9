// The mirror health status control in a real window: a line per partner channel that is down
// and per partner not synchronized, read from a mirrored device's parameters, or the line that
// the storage works properly; the lines' order and grid rows, the texts the markup shows (quotes
// of server texts included), and a screenshot.
#include "console/pages/controls/ha_health_status_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/model/device.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;
using Parameters = std::vector<std::pair<std::string, std::string>>;

// Gives a device a list of named parameters, lets the control render it, and compares the lines of
// text in the resulting markup tree. `Show` does the whole round for a test: new device,
// `SetData`, `Render`, then a walk of the tree. The parameters name a count of partner nodes and,
// for each node, a target, its channels, a status and a type. `Has` looks in the markup source
// instead, where images, grid rows and escaped characters can be seen.
class ReplicationManagerHealthStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    ASSERT_TRUE(health_.Create(&host_, 2001, ui::Rect::FromSize(10, 10, 560, 200)));
  }
  // Shows the device of `parameters` and returns the texts of the lines, in order.
  std::vector<std::string> Show(const Parameters& parameters) {
    // A new device on each call, so that parameters of an earlier call cannot add lines to this
    // one; the control itself is reused.
    SharedPtr<Device> device(new Device());
    for (const auto& [name, value] : parameters) device->SetParameter(name, value);
    health_.SetData(device, &server_);
    // The tree is read after `Render`, which is what turns the data set above into markup.
    health_.Render();
    std::vector<std::string> lines;
    Collect(health_.GetMarkupElement(), lines);
    return lines;
  }
  // Visits an element before its children and the children in order, so the lines come out in the
  // order of the markup. A null element, as when nothing is shown, adds none.
  static void Collect(const ui::markup::Element* element, std::vector<std::string>& lines) {
    if (element == nullptr) return;
    // The heading is a text block too and would otherwise be counted as the first line.
    if (element->type_name() == "TextBlock" && element->GetText() != "HEALTH STATUS") lines.push_back(element->GetText());
    for (size_t i = 0; i < element->child_count(); ++i) Collect(element->child(i), lines);
  }
  // Searches the markup source, so a piece with special characters has to be given in its escaped
  // form, unlike the texts `Show` returns.
  bool Has(const std::string& part) const { return health_.GetMarkupText().find(part) != std::string::npos; }

  HostWindow host_;
  HAHealthStatusCtrl health_;
  HostID server_{"127.0.0.1", "3261"};
};

TEST_F(ReplicationManagerHealthStatus, WithoutProblemsOneLineSaysTheStorageWorks) {
  // A count that is missing, zero or not a number comes to the same: no partners and therefore no
  // problems.
  for (const Parameters& parameters : {Parameters{}, Parameters{{"ha_partner_nodes_count", "0"}},
                                       Parameters{{"ha_partner_nodes_count", "x"}}}) {
    EXPECT_EQ(Show(parameters), std::vector<std::string>{"Storage is working properly"});
    EXPECT_TRUE(Has("Source='34139'"));
    EXPECT_TRUE(Has(FormatText("Width='%d' HorizontalAlignment='Left'", health_.GetClientSize().width)))
        << "the separator is as wide as the control";
  }
  // The loop above left a line on display, so this also shows that an empty device clears old
  // content.
  health_.SetData({}, nullptr);
  health_.Render();
  EXPECT_EQ(health_.GetMarkupText(), "") << "no device, nothing shown";
}

TEST_F(ReplicationManagerHealthStatus, AChannelOfThreePartsIsDownUnlessItsFlagIsATrueWord) {
  const struct {
    const char* entry;
    bool down;
  } cases[] = {
      {"10.0.0.1$3260$false", true}, {"10.0.0.1$3260$", true},     {"10.0.0.1$3260$no", true},
      {"10.0.0.1$3260$true", false}, {"10.0.0.1$3260$1", false},    {"10.0.0.1$3260$YES", false},
      {"10.0.0.1$3260", false},      {"10.0.0.1$3260$0$x", false}, {"Empty", false},
  };
  for (const auto& c : cases) {
    for (const char* kind : {"sync", "heartbeat"}) {
      // No sync status is given, and its absence adds no line, so the channel's line can be
      // expected alone.
      const std::vector<std::string> lines =
          Show({{"ha_partner_nodes_count", "1"}, {"ha_partner_node1_target_name", "iqn.t1"},
                {std::string("ha_partner_node1_") + kind + "_channels", c.entry}});
      const std::string line = std::string(kind[0] == 's' ? "Synchronization" : "Heartbeat") +
                               " channel '10.0.0.1:3260' on 'iqn.t1' is down!";
      EXPECT_EQ(lines, c.down ? std::vector<std::string>{line} : std::vector<std::string>{"Storage is working properly"})
          << kind << " " << c.entry;
      EXPECT_EQ(Has("Source='33399'"), c.down) << kind << " " << c.entry;
    }
  }
}

TEST_F(ReplicationManagerHealthStatus, LinesComeNodeByNodeAndAWitnessIsNeverOutOfStep) {
  // Node 1 gives three lines: one of its two sync channels is down, its heartbeat channel is down,
  // and its status is 3. Node 2 has the same status but type 8, and gives none. Node 3 has no type
  // at all and is still reported, which makes four lines.
  const std::vector<std::string> lines = Show({
      {"ha_partner_nodes_count", "3"},
      {"ha_partner_node1_target_name", "iqn.first"},
      {"ha_partner_node1_sync_channels", "10.1.0.2$3260$false;10.1.0.3$3260$true"},
      {"ha_partner_node1_heartbeat_channels", "10.2.0.2$3260$no"},
      {"ha_partner_node1_sync_status", "3"},
      {"ha_partner_node1_type", "1"},
      {"ha_partner_node2_target_name", "iqn.witness"},
      {"ha_partner_node2_sync_status", "3"},
      {"ha_partner_node2_type", "8"},
      {"ha_partner_node3_target_name", "iqn.\"quoted\" & <b>"},
      {"ha_partner_node3_sync_status", "3"},
  });
  // These are the texts after parsing, so the quotes and brackets of the third name appear as the
  // server sent them.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Synchronization channel '10.1.0.2:3260' on 'iqn.first' is down!",
                       "Heartbeat channel '10.2.0.2:3260' on 'iqn.first' is down!",
                       "Partner 'iqn.first' is not synchronized",
                       "Partner 'iqn.\"quoted\" & <b>' is not synchronized",
                   }));
  // Rows are counted by line and not by node: node 2 has no line and leaves no gap, so the four
  // lines take rows 0 to 3.
  for (int row = 0; row < 4; ++row) EXPECT_TRUE(Has(FormatText("Grid.Row='%d' Margin='5,5,0,5'", row))) << row;
  EXPECT_FALSE(Has("Grid.Row='4' Margin"));
  // The quote before the number belongs to the search; a bare 399 would also be found inside
  // 33399, the image of the channel lines.
  EXPECT_TRUE(Has("Source='399'"));
  EXPECT_TRUE(Has("iqn.&quot;quoted&quot; &amp; &lt;b&gt;")) << health_.GetMarkupText();
  EXPECT_TRUE(ui::testing::SaveScreenshot(health_, controls_testing::ScreenshotPath("mirror_health")));
}

}  // namespace
