// The cluster page's report in a real window over a cluster of three servers and two mirrors:
// the columns (two of the storage, one per server in node order, captioned by address and
// name), the node cells' roles, the state of the first warning node or "OK", and the links: the
// alias selects the storage, a server's header the server, a role the node's target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/cluster_general_page.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using controls_testing::HostWindow;

// Builds one device of a server's device list. The partner count is fixed at one, so a mirror here
// has two nodes at most. An empty `nodeType` leaves the ha_node_type element out altogether, which
// is how a node of no type is made; an empty element would be another case.
std::string Mirror(const std::string& name, const std::string& target, const std::string& partner,
                   const std::string& nodeType) {
  return "<Device><DeviceName>" + name + "</DeviceName><DeviceType>Du Plane</DeviceType><TargetName>" + target +
         "</TargetName><TargetAlias>" + target + "</TargetAlias><state>0</state><ha_partner_nodes_count>1"
         "</ha_partner_nodes_count><ha_partner_node1_target_name>" + partner +
         "</ha_partner_node1_target_name>" + (nodeType.empty() ? "" : "<ha_node_type>" + nodeType + "</ha_node_type>") +
         "</Device>";
}

// Fills a connection straight from reply texts, through the same setters for targets and devices.
// `name` or `address` may be empty, which gives the column captions their different forms.
SharedPtr<Connection> Server(const std::string& name, const std::string& address, const std::string& targets,
                             const std::string& devices) {
  SharedPtr<Connection> connection(new Connection(HostID(name, address, "3261"), {}, "", {}, false));
  connection->SetIdentificationText("");
  connection->SetTargets("<response>" + targets + "</response>");
  connection->SetDevices("<response>" + devices + "</response>");
  return connection;
}

// The alias differs from the name on purpose. `Mirror` writes the bare target name as the device's
// alias, so "alias a1" in a cell proves that the text came from the target list and not from the
// device.
std::string TargetText(const std::string& name) {
  return "<Target><TargetName>" + name + "</TargetName><TargetAlias>alias " + name + "</TargetAlias></Target>";
}

class ClusterPagesReport : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    // The registry is shared by the whole process, so it is freed before the mirror type is added
    // and again in `TearDown`.
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    SetFrontController(&controller_);
    controller_.SetMainFrame(&views_);
    // The first server holds a node of both mirrors: ha1 pairs a1 with a2 on the second server,
    // hb1 pairs b1 with b3 on the third. Each mirror therefore leaves one server's column without
    // a node.
    servers_ = {Server("NODE1", "10.0.0.1", TargetText("a1") + TargetText("b1"),
                       Mirror("ha1", "a1", "a2", "8") + Mirror("hb1", "b1", "b3", "3")),
                Server("", "10.0.0.2", TargetText("a2"), Mirror("ha2", "a2", "a1", "1")),
                Server("NODE3", "", TargetText("b3"), Mirror("hb3", "b3", "b1", ""))};
    cluster_ = SharedPtr<Cluster>(new Cluster("pair"));
    // The order of adding decides the columns: after the two storage columns, server i stands in
    // column 2 + i, so NODE3 (i = 2) is column 4.
    for (const SharedPtr<Connection>& server : servers_) cluster_->AddNode(server);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Move(ui::Rect::FromSize(0, 0, 900, 500));
    page_.Show(true);
    host_.Show(true);
  }
  void TearDown() override {
    // The controller and the recorder are members of the fixture, so the global pointer and the
    // frame are cleared before they are destroyed.
    controller_.SetMainFrame(nullptr);
    SetFrontController(nullptr);
    FreeDeviceTypesRegistry();
  }
  // Parses the cell's markup afresh on each call and gives its first hyperlink, or null when the
  // cell or the link is missing. The row must exist, as it is not checked.
  ui::markup::Element* Link(int row, int column) {
    const ui::ReportRecordItem* item = page_.report().records().GetAt(row)->GetItem(column);
    return item != nullptr ? LinkIn(page_.report().markup_context().Parse(item->markup)) : nullptr;
  }
  ui::markup::Element* LinkIn(std::unique_ptr<ui::markup::Element> tree) {
    // The returned link points into the tree, so the fixture keeps the tree. Growth of the vector
    // moves the owning pointers, not the elements, and links handed out earlier stay valid.
    parsed_.push_back(std::move(tree));
    return Find(parsed_.back().get());
  }
  static ui::markup::Element* Find(ui::markup::Element* element) {
    // Depth first, the element itself before its children; a null element comes back as null.
    if (element == nullptr || element->type_name() == "Hyperlink") return element;
    for (size_t i = 0; i < element->child_count(); ++i) {
      if (ui::markup::Element* found = Find(element->child(i))) return found;
    }
    return nullptr;
  }
  void ClickLink(ui::markup::Element& link) {
    ui::markup::EventArgs args;
    // The event is raised on the report's own context, without the mouse, so a link outside the
    // visible area works too. `handled` shows that a handler took it.
    page_.report().markup_context().Raise(ui::markup::MarkupEvent::kHyperlinkClick, link, args);
    EXPECT_TRUE(args.handled);
  }

  ConsoleFrontController controller_;
  ViewRecorder views_;
  std::vector<SharedPtr<Connection>> servers_;
  SharedPtr<Cluster> cluster_;
  // Declared before the page, so the page is destroyed while its parent window still exists; the
  // parsed trees, declared last, go before both.
  HostWindow host_{900, 500};
  ClusterGeneralPage page_;
  std::vector<std::unique_ptr<ui::markup::Element>> parsed_;
};

TEST_F(ClusterPagesReport, ColumnsRolesAndStates) {
  page_.Localize();
  EXPECT_EQ(page_.GetPageTitle(), "General");
  page_.SetItem(GetSnapinsStorage().CreateClusterItem(cluster_), {}, false);
  ClustersReportCtrl& report = page_.report();
  ASSERT_EQ(report.GetColumnCount(), 5);
  std::vector<std::string> captions;
  for (int i = 0; i < 5; ++i) captions.push_back(report.GetColumn(i)->caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Storage Alias", "Storage State", "10.0.0.1(NODE1)", "10.0.0.2", "NODE3"}));
  ASSERT_EQ(report.records().GetCount(), 2);
  struct Cell {
    int row;
    int column;
    const char* text;
  };
  // Node types 8 and 3 on the first server, 1 on the second; a missing one is empty; no node,
  // no link.
  const Cell cells[] = {{0, 2, "Witness"}, {0, 3, "Synchronous"}, {0, 4, ""},
                        {1, 2, "Unknown"}, {1, 3, ""},            {1, 4, ""}};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(testing::Message() << cell.row << "," << cell.column);
    EXPECT_EQ(report.records().GetAt(cell.row)->GetItem(cell.column)->text, cell.text);
  }
  EXPECT_EQ(Link(0, 4), nullptr) << "the first mirror has no node on the third server";
  ASSERT_NE(Link(1, 4), nullptr) << "a node of no type still links";
  EXPECT_EQ(report.records().GetAt(0)->GetItem(1)->text, "OK");
  EXPECT_EQ(report.records().GetAt(0)->GetItem(0)->text, "alias a1") << "the first node's target alias";

  // A warning node's state is the row's state.
  const SharedPtr<Device> failed = servers_[1]->FindDevice("ha2");
  // The change is made on the mirror's second node while ha1 keeps state 0, so the row must look
  // past its first node.
  failed->SetParameter("state", "2");
  failed->UpdateState();
  // No item is passed, so the page reloads from the one `SetItem` gave it.
  page_.UpdateItem({});
  // An error state stands instead of "OK"; a device the server could not open has no text of
  // its plug-in's, and shows the server's state of it rather than nothing.
  EXPECT_EQ(failed->GetStateKind(), 4);
  EXPECT_EQ(failed->GetStateText(), "");
  EXPECT_EQ(report.records().GetAt(0)->GetItem(1)->text, "Non-active");
  failed->SetParameter("state", "3");
  failed->UpdateState();
  page_.UpdateItem({});
  EXPECT_EQ(report.records().GetAt(0)->GetItem(1)->text, "Disabled");
  EXPECT_EQ(report.records().GetAt(1)->GetItem(1)->text, "OK");
  EXPECT_EQ(report.GetColumnCount(), 5) << "a reload keeps the columns";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("storage_pages", "cluster_general")));
}

TEST_F(ClusterPagesReport, LinksSelectTheStorageTheServerAndTheTarget) {
  GetClustersStorage().AddCluster(cluster_);
  for (const SharedPtr<Connection>& server : servers_) GetConnectionsStorage().Add(server);
  page_.SetItem(GetSnapinsStorage().CreateClusterItem(cluster_), {}, false);
  ClustersReportCtrl& report = page_.report();

  ASSERT_NE(Link(0, 0), nullptr);
  ClickLink(*Link(0, 0));
  ASSERT_NE(Link(0, 2), nullptr);
  ClickLink(*Link(0, 2));
  // `server` points into this tree, which must live until the click is done.
  std::unique_ptr<ui::markup::Element> header = report.markup_context().Parse(report.GetColumn(2)->header_markup);
  ui::markup::Element* server = Find(header.get());
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->tag(), servers_[0]->GetHostID().GetValueText());
  ClickLink(*server);
  // ha1 and a1 are the first node's device and target, the ones row 0 stands for in column 2.
  EXPECT_EQ(views_.Count("SelectClusterDevice ha1"), 1u);
  EXPECT_EQ(views_.Count("SelectClusterTarget a1"), 1u);
  EXPECT_EQ(views_.Count("SelectClusterServer"), 1u);

  // Both storages outlive the test, so what it added is taken out again.
  for (const SharedPtr<Connection>& each : servers_) GetConnectionsStorage().RemoveConnection(each->GetHostID());
  GetClustersStorage().RemoveCluster(cluster_);
}

}  // namespace
