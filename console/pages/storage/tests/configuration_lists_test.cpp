// The two lists a server's configuration page embeds, in real windows under the offscreen
// platform, filled from the server's model as the controller leaves it: the network interfaces
// (each once, by its kind) and an appliance's disks with their volumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/vsa_server.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/lumivane_network_list_ctrl.h"
#include "console/pages/storage/vsa_storages_list_ctrl.h"
#include "control_client/response.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// Wraps a comma-separated list in the response form that SetPorts is given. Nothing is escaped, so
// the list must hold no markup characters.
std::string Value(const std::string& list) { return "<response><Value>" + list + "</Value></response>"; }

class ConfigurationListsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    // The connection goes into the storage shared by the process, so it is added for each test and
    // TearDown removes it again; gtest calls TearDown even if this assertion fails.
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(server_, {}, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(server_);
    // The state is set by hand because the interface list shows rows only for a connected server,
    // as the end of the first test checks.
    connection_->SetState(Connection::kConnected);
  }
  void TearDown() override { GetConnectionsStorage().RemoveConnection(server_); }
  // Makes a new item over the same connection_ at each call. The tests change the model first and
  // then pass a new item to SetServerItem, which fills the list again.
  SharedPtr<SnapinItem> Item() { return GetSnapinsStorage().CreateHostItem(connection_, 1000); }

  const HostID server_{"", "127.0.0.31", "3261"};
  SharedPtr<Connection> connection_;
  controls_testing::HostWindow host_{700, 300};
};

TEST_F(ConfigurationListsTest, EachInterfaceIsListedOnceByItsKind) {
  LumivaneNetworkListCtrl list;
  ASSERT_TRUE(list.Create(&host_, ui::Rect{0, 0, 600, 200}));
  // Active, no-listen and listen lists as the server reports them: 10.0.0.1 is both listened
  // on and active, 10.0.0.3 only configured.
  connection_->GetNetworkInterfaces()->SetPorts(Value("10.0.0.1:3260,10.0.0.2:3260"), Value("10.0.0.9:3260"),
                                                Value("10.0.0.1:3260,10.0.0.3:3260,10.0.0.9:3260"));
  list.SetServerItem(Item());
  struct Row {
    std::string text;
    LumivaneNetworkListCtrl::ControlInterfaceType type;
  };
  const std::vector<Row> expected = {{"10.0.0.1:3260", LumivaneNetworkListCtrl::ActiveInterface},
                                     {"10.0.0.2:3260", LumivaneNetworkListCtrl::ActiveInterface},
                                     {"10.0.0.9:3260", LumivaneNetworkListCtrl::NoListenInterface},
                                     {"10.0.0.3:3260", LumivaneNetworkListCtrl::ListenInterface}};
  // Must be fatal, because the loop below uses the row number as an index into expected.
  ASSERT_EQ(list.GetRowCount(), static_cast<int>(expected.size()));
  for (int row = 0; row < list.GetRowCount(); ++row) {
    EXPECT_EQ(list.GetCellLook(row, 0).text + ":" + list.GetCellLook(row, 1).text, expected[row].text) << row;
    EXPECT_EQ(list.GetRowType(row), expected[row].type) << row;
  }
  EXPECT_EQ(list.GetSelectedInterfaceType(), LumivaneNetworkListCtrl::NoInterface);
  EXPECT_TRUE(list.GetSelectedInterface()->IsEmpty()) << "no selection: an empty interface";

  // Sorted by port then address, each row still acts on its own interface.
  list.SetSortOrder({ui::ReportOrderKey{0, false}});
  list.SetFocusedRow(0);
  EXPECT_EQ(list.GetSelectedInterface()->GetText(), "10.0.0.9:3260");
  EXPECT_EQ(list.GetSelectedInterfaceType(), LumivaneNetworkListCtrl::NoListenInterface);

  connection_->SetState(Connection::kNotConnected);
  list.SetServerItem(Item());
  EXPECT_EQ(list.GetRowCount(), 0) << "a server not connected lists none";
  EXPECT_EQ(list.GetColumn(0)->caption, "Interface IP Address");
  list.Localize();
  EXPECT_EQ(list.GetColumn(1)->caption, "Port");
}

TEST_F(ConfigurationListsTest, AnAppliancesDisksAndVolumesOnlyWhileItsLoginHolds) {
  const SharedPtr<LumivaneProductInfo> appliance = GetLumivaneProductsRegistry().FindProductByName("zoz");
  ASSERT_TRUE(appliance.Get() != nullptr);
  // The text is built around the registry's own identification string for the product and is set
  // before GetVSAServer() is asked for the model.
  connection_->SetIdentificationText(std::string(" Lumivane Storage Service v8.0.0.1 (Build 1, ")
                                         .append(appliance->GetIdentificationString())
                                         .append(", Linux)"));
  const SharedPtr<VSAServer> model = connection_->GetVSAServer();
  ASSERT_TRUE(model.Get() != nullptr);
  CLVResponse reply;
  // One disk with one volume nested in it, which makes two rows: the disk at 0 and its volume at
  // 1.
  reply.Parse("<?xml version=\"1.0\"?><response code=\"200\"><disk><businfo>b0</businfo><logicalname>sdA</logicalname>"
              "<size>1572864</size><volume><businfo>b0,1</businfo><logicalname>sdA1</logicalname><filesystem>ext4"
              "</filesystem><state>MOUNTED</state><size>1048576</size></volume></disk></response>",
              "");
  model->LoadDisks(reply.GetXmlText());
  VSAStoragesListCtrl list;
  ASSERT_TRUE(list.Create(&host_, ui::Rect{0, 0, 600, 200}));
  EXPECT_EQ(list.GetShownHeaderHeight(), 17) << "a low header in any font";
  // The disks are already loaded at this point, so the empty list comes from the missing login and
  // not from missing data.
  list.SetServerItem(Item());
  EXPECT_EQ(list.GetRowCount(), 0) << "the appliance's login has not held";
  model->SetLoggedIn(1);
  list.SetServerItem(Item());
  ASSERT_EQ(list.GetRowCount(), 2);
  // 1572864 / 1048576 is 1.5, and the fraction is cut off, not rounded up to 2.
  EXPECT_EQ(list.GetCellLook(0, 3).text, "1") << "1572864 bytes in whole megabytes, no unit";
  EXPECT_EQ(list.GetRow(1)->record->GetItem(0)->icon, VSAStoragesListCtrl::kMountedIcon) << "MOUNTED is mounted";
  // The logical name is "sdA1", so this match has to ignore case. An empty name matches no row and
  // gives -1, the answer for not found.
  EXPECT_EQ(list.FindRowByName("SDA1"), 1) << "names found in any case";
  EXPECT_EQ(list.FindRowByName(""), -1);
  // The selection survives the rebuild by its name.
  list.SetFocusedRow(1);
  // Fills the list again, so the focused row has to be found anew; the selected volume must still
  // be sdA1.
  list.SetServerItem(Item());
  ASSERT_NE(list.GetSelectedVolume().Get(), nullptr);
  EXPECT_EQ(list.GetSelectedVolume()->GetLogicalName(), "sdA1");
  EXPECT_EQ(list.GetSelectedDisk().Get(), nullptr) << "a volume row has no disk";
  // A click on a column's header sorts nothing: the disks keep the appliance's order.
  list.ColumnClicked(1);
  EXPECT_TRUE(list.sort_order().empty());
  EXPECT_EQ(list.FindRowByName("sdA1"), 1);
  // Shown only for the picture; the checks above read rows and cells, which need no visible list.
  list.Show(true);
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("ui", "appliance_storages")));
}

}  // namespace
