// The Discovery page of the add-server dialog in a real window, scanning loopback: two storage
// nodes at their own addresses, a node heard twice, responders that send stray or bare replies,
// address ranges, rows of servers the console holds, sorting, and the ticked rows becoming the
// console's connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/dialog_select_host.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_product_info.h"
#include "platform/os/net.h"
#include "platform/storage_service/discovery/discovery_responder.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/wire/discovery/lan_discovery_datagram.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;

using server_dialogs_testing::Address;
using server_dialogs_testing::LoopbackSources;

// Both the responders' replies and DefaultProductText() start from this one string, so the product
// text the tests expect follows whatever the replies carry.
constexpr const char* kIdentification = " Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)";

// Answers each request on an ephemeral port of the wildcard address with `datagrams`, in order,
// sent from 127.0.0.1 as the service's responder sends them: a reply from the wildcard socket
// takes whatever source address the network stack picks, and some stacks pick none that the scan
// accepts.
class ScriptedResponder {
 public:
  // Both sockets are bound before the thread starts, so port() already gives the real port when
  // the constructor returns. The checks are EXPECT because a gtest ASSERT returns from its
  // function, which a constructor does not allow.
  explicit ScriptedResponder(std::vector<std::vector<std::uint8_t>> datagrams) : datagrams_(std::move(datagrams)) {
    EXPECT_EQ(socket_.Create(os::SocketKind::kDatagram), os::kErrorSuccess);
    EXPECT_EQ(socket_.SetReuseAddress(true), os::kErrorSuccess);
    // Port 0 lets the system pick a free port, so several responders can run side by side. Tests
    // read the chosen one through port().
    EXPECT_EQ(socket_.Bind(os::kIpv4Any, 0), os::kErrorSuccess);
    EXPECT_EQ(replying_.Create(os::SocketKind::kDatagram), os::kErrorSuccess);
    EXPECT_EQ(replying_.Bind(Address("127.0.0.1"), 0), os::kErrorSuccess);
    thread_ = std::thread([this] {
      std::uint8_t buffer[64];
      while (!stop_) {
        // The 100 ms limit lets the loop look at stop_ again while no request comes. Without it
        // the destructor's join could block for good.
        if (socket_.WaitReadable(100) != os::ReadWait::kReadable) continue;
        os::Ipv4Address from = 0;
        std::uint16_t fromPort = 0;
        const long count = socket_.ReceiveFrom(buffer, sizeof buffer, &from, &fromPort);
        // A failed receive gives a count that is not positive, and testing that first keeps a
        // negative count from being cast to a huge length.
        if (count <= 0 || !lan_discovery::IsRequest(buffer, static_cast<std::size_t>(count))) continue;
        // One request draws the whole list, sent to the address and port it came from. The list is
        // set in the constructor and not changed afterwards, so the thread reads it without a
        // lock.
        for (const auto& datagram : datagrams_) replying_.SendTo(datagram.data(), datagram.size(), from, fromPort);
      }
    });
  }
  // The flag has to be set before the join, or the loop would never end. The join has to come
  // before the members go, since the thread uses the sockets and the list, and destroying a
  // std::thread that is still joinable terminates the program.
  ~ScriptedResponder() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return socket_.LocalPort(); }

 private:
  std::vector<std::vector<std::uint8_t>> datagrams_;
  os::Socket socket_;
  os::Socket replying_;
  // Atomic because the test's thread writes it while the responder's thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A discovery responder of the storage service on an ephemeral port, replying from 127.0.0.1.
std::unique_ptr<storage_service::DiscoveryResponder> StartResponder(std::uint16_t controlPort,
                                                                   std::string identification = kIdentification) {
  // `controlPort` is the port the reply announces and the list shows, not the one the responder
  // listens on. StartResponder(3999) gives a row with port "3999", while the scan has to be
  // pointed at port().
  storage_service::DiscoverySettings settings;
  settings.replyAddress = Address("127.0.0.1");
  settings.controlPort = controlPort;
  settings.identification = std::move(identification);
  auto responder = std::make_unique<storage_service::DiscoveryResponder>(settings);
  std::string error;
  // EXPECT, not ASSERT, because the function returns a value. After a failed start the caller
  // still gets the responder, and the test is marked as failed.
  EXPECT_TRUE(responder->Start(&error)) << error;
  return responder;
}

// The texts of list columns 1 to 4. Column 0 is left out because it holds the tick boxes. The
// defaulted comparison lets a test compare whole vectors of rows in one EXPECT_EQ.
struct Row {
  std::string address, name, port, product;
  bool operator==(const Row&) const = default;
};

// Rows come back in the order the list shows them at that moment, so a test that does not fix the
// sorting must sort the result itself.
std::vector<Row> Rows(const ui::ListView& list) {
  std::vector<Row> rows;
  for (int item = 0; item < list.GetItemCount(); ++item) {
    rows.push_back({list.GetItemText(item, 1), list.GetItemText(item, 2), list.GetItemText(item, 3),
                    list.GetItemText(item, 4)});
  }
  return rows;
}

// Takes the same path from identification to registry to description that a row's product text is
// expected to match. An unknown product gives "", which could equal an empty column by accident,
// so a test that relies on the text should first check that it is not empty.
std::string DefaultProductText() {
  const SharedPtr<LumivaneProductDescriptor> descriptor = LumivaneProductDescriptor::ParseIdentification(kIdentification);
  const SharedPtr<LumivaneProductInfo> product = GetLumivaneProductsRegistry().FindProduct(descriptor);
  return product.Get() != nullptr ? product->GetDescription() : "";
}

// The connections storage is reached through a global function and outlives each test. Servers
// that a test puts there are therefore noted in held_ and taken out in TearDown, which gtest also
// runs after a failed ASSERT.
class AddServerDiscovery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_dialogs_testing::PrepareConsole(); }
  void TearDown() override {
    for (const HostID& server : held_) GetConnectionsStorage().RemoveConnection(server);
  }
  // The server is noted only after it was really added. A failing ASSERT here leaves Hold but not
  // the calling test, which carries on with the failure recorded.
  void Hold(const HostID& server) {
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(server, {}, "", {}, true));
    held_.push_back(server);
  }

  // Opens the add-server dialog expanded, scans with `sources` (the range from the two texts
  // when given) and runs `check` on the open dialog; the dialog is then cancelled unless
  // `check` ended it.
  void ScanInDialog(const DiscoveryScanSources& sources, std::function<void(CHostNewAdd&, CDialogSelectHost&)> check,
                    const char* from = nullptr, const char* to = nullptr) {
    CHostNewAdd dialog(true, CHostNewAdd::kStorageServers, true);
    // The answer is queued before DoModal because DoModal returns only when the dialog has ended.
    // The lambda runs while it is open, so the locals it captures by reference are still alive.
    script_.AnswerDialog([&](ui::Dialog&) {
      CDialogSelectHost& page = *dialog.GetDiscoveryPage();
      page.SetScanSources(sources);
      // Only `from` is tested, so a caller gives both texts or neither.
      if (from != nullptr) {
        page.CheckDlgButton(CDialogSelectHost::kRangeCheck, 1);
        page.SetDlgItemText(CDialogSelectHost::kRangeFrom, from);
        page.SetDlgItemText(CDialogSelectHost::kRangeTo, to);
      }
      // Queued before StartScan, which is what opens the wait window. It is marked as optional
      // because a refused range opens none.
      script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the scan's wait window closes by itself
      // When StartScan refuses, there is nothing to wait for, but `check` still runs. The
      // reversed-range test depends on that.
      if (page.StartScan()) {
        // Pumping keeps messages moving while the scan runs, with 30 seconds as the upper limit.
        // The page being enabled again is awaited separately, so that `check` does not click on a
        // page that is still disabled.
        EXPECT_TRUE(ui::testing::PumpUntil([&] { return !page.IsScanning(); }, 30000));
        EXPECT_TRUE(ui::testing::PumpUntil([&] { return page.IsEnabled(); }));
      }
      check(dialog, page);
      server_dialogs_testing::CancelUnlessEnded(dialog);
    });
    // The outcome is copied into the fixture before the dialog goes out of scope, so tests can
    // check it afterwards. Each further call in the same test overwrites it, while script_ goes on
    // collecting what was shown.
    result_ = dialog.DoModal();
    infos_ = dialog.GetHostInfos();
    authentication_ = dialog.GetServerAuthentication();
  }

  ui::testing::ModalScript script_;
  std::vector<HostID> held_;
  int result_ = 0;
  std::vector<CHostNewAdd::HostInfo> infos_;
  SharedPtr<ServerAuthentication> authentication_;
};

TEST_F(AddServerDiscovery, TwoNodesAreListedAtTheirOwnAddressesAndTheTickedOnesBecomeConnections) {
  test_support::NodeOptions options;
  options.demo_image_mib.reset();
  // Each node answers on a discovery port of its own: the product's port 3261 is the
  // machine's, where any other node started with discovery would answer too.
  options.extra_arguments = {"--discovery-port", "0"};
  test_support::StorageNodes nodes(2, options);
  std::string error;
  ASSERT_TRUE(nodes.StartAll(&error)) << error;
  std::vector<std::uint16_t> ports;
  for (size_t n = 1; n <= 2; ++n) {
    // Nodes are numbered from 1. Each was started with port 0, so the real port is known only from
    // its output. The prefix is cut off by its length: "discovery port=40123" leaves "40123".
    const std::optional<std::string> line = nodes.node(n).process.WaitForLine("discovery port=", 10000);
    ASSERT_TRUE(line) << nodes.node(n).process.output();
    ports.push_back(std::uint16_t(std::stoul(line->substr(std::string("discovery port=").size()))));
  }

  DiscoveryScanSources sources = LoopbackSources(ports);
  // Only the first node gets a name, so one scan covers both a named row and a row with an empty
  // name.
  sources.reverseLookup = [](std::uint32_t address) {
    return address == Address(StorageNodes::AddressOf(1).c_str()) ? std::string("node-one.test") : std::string();
  };
  const std::string product = DefaultProductText();
  ASSERT_FALSE(product.empty());
  ScanInDialog(sources, [&](CHostNewAdd& dialog, CDialogSelectHost& page) {
    ui::ListView& list = *page.GetList();
    std::vector<Row> rows = Rows(list);
    // Replies may arrive in either order, so the copied rows are sorted by address before the
    // comparison. The list itself keeps its own order.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.address < b.address; });
    // 3261 is the control port announced in the replies, not the discovery port each node was
    // scanned on.
    EXPECT_EQ(rows, (std::vector<Row>{{StorageNodes::AddressOf(1), "node-one.test", "3261", product},
                                      {StorageNodes::AddressOf(2), "", "3261", product}}));
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, server_dialogs_testing::ScreenshotPath("add_server_discovery")));
    // Both sorts of the address column: descending first, then ascending.
    list.ClickHeader(1);
    EXPECT_EQ(list.GetItemText(0, 1), StorageNodes::AddressOf(2));
    EXPECT_FALSE(list.IsSortArrowAscending());
    // After this second click node 1 is in row 0 and node 2 in row 1. The ClickRow(1) below and
    // the order of infos_ after the dialog both count on that.
    list.ClickHeader(1);
    EXPECT_EQ(list.GetItemText(0, 1), StorageNodes::AddressOf(1));
    EXPECT_TRUE(list.IsSortArrowAscending());
    // Selecting a row puts it into the host fields.
    list.ClickRow(1);
    // Pumping until the host text changes makes the check hold whether the field is filled at once
    // or by a later message.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return dialog.GetDlgItemText(CHostNewAdd::kHostEdit) == StorageNodes::AddressOf(2); }));
    EXPECT_EQ(dialog.GetDlgItemText(CHostNewAdd::kPortEdit), "3261");
    // The check-all header ticks both; OK collects them without a wait dialog.
    list.ClickHeader(0);
    EXPECT_TRUE(list.GetCheck(0) && list.GetCheck(1));
    EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
  });
  ASSERT_EQ(result_, ui::id::kOk);
  ASSERT_EQ(infos_.size(), 2u);
  // The list showed the name as the lookup gave it, while the HostID returns it in upper case. The
  // key is built from address and port, so the name plays no part in it.
  EXPECT_EQ(infos_[0].server.GetHostName(), "NODE-ONE.TEST");
  EXPECT_EQ(infos_[0].server.GetKey(), StorageNodes::AddressOf(1) + ":3261");
  EXPECT_EQ(infos_[1].server.GetKey(), StorageNodes::AddressOf(2) + ":3261");

  // What the console's add-servers command does with the result.
  ConsoleFrontController controller;
  std::vector<ConsoleFrontController::ChosenServer> chosen;
  for (const auto& info : infos_) {
    chosen.push_back({info.server, info.product});
    // Noted before the controller adds anything, so TearDown takes the servers out again even if
    // one of the ASSERTs below ends the test early.
    held_.push_back(info.server);
  }
  controller.AddChosenServers(chosen, authentication_);
  for (const auto& info : infos_) {
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(info.server);
    ASSERT_TRUE(connection.Get() != nullptr) << info.server.GetValueText();
    ASSERT_TRUE(info.product.Get() != nullptr);
    EXPECT_TRUE(info.product->IsValid());
    EXPECT_EQ(info.product->GetVersionMajor(), 8) << "from the node's greeting";
  }
  // The result can be dereferenced directly because the loop above has asserted that each server
  // has a connection.
  EXPECT_EQ(GetConnectionsStorage().FindConnection(infos_[0].server)->GetHostID().GetHostName(), "NODE-ONE.TEST");
}

TEST_F(AddServerDiscovery, AHeldServerIsGreyCannotBeSelectedAndIsNotAddedAgain) {
  const auto held = StartResponder(3999);
  ScriptedResponder other({lan_discovery::EncodeReply(4001, kIdentification)});
  Hold(HostID("", "127.0.0.1", "3999"));
  DiscoveryScanSources sources = LoopbackSources({held->port(), other.port()});
  sources.reverseLookup = {};
  ScanInDialog(sources, [&](CHostNewAdd& dialog, CDialogSelectHost& page) {
    ui::ListView& list = *page.GetList();
    ASSERT_EQ(list.GetItemCount(), 2);
    // Pins down which server is in row 0, since all the row checks below rest on it.
    EXPECT_EQ(list.GetItemText(0, 3), "3999");
    EXPECT_TRUE(list.HasRowColors(0));
    EXPECT_FALSE(list.HasRowColors(1));
    EXPECT_EQ(list.GetSelectedCount(), 0) << "row 0 is held, so the first selection is refused";
    list.ClickRow(0);
    EXPECT_EQ(list.GetItemState(0, ui::lvis::kSelected), 0u);
    list.ClickRow(1);
    EXPECT_NE(list.GetItemState(1, ui::lvis::kSelected), 0u);
    // The held row can still be ticked; OK drops it with "Host already exists".
    list.ClickCheckBox(0);
    list.ClickCheckBox(1);
    EXPECT_TRUE(list.GetCheck(0));
    // The message box opens inside the OK press, so its answer has to be queued first.
    script_.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk));
    EXPECT_TRUE(dialog.PressButton(ui::id::kOk));
  });
  // The dialog ends with OK although one ticked server was dropped. A typed host that is already
  // held keeps the dialog open instead, as the input tests check.
  ASSERT_EQ(result_, ui::id::kOk);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].title, HostID("", "127.0.0.1", "3999").GetValueText());
  // The two parts are joined so that the check does not depend on which of them carries the text.
  EXPECT_EQ(script_.task_dialogs_shown()[0].main_instruction + script_.task_dialogs_shown()[0].content,
            "Host already exists");
  ASSERT_EQ(infos_.size(), 1u);
  EXPECT_EQ(infos_[0].server.GetKey(), "127.0.0.1:4001");
}

TEST_F(AddServerDiscovery, RepliesAreReadByTheirRules) {
  const auto node = StartResponder(3300);
  const std::vector<std::uint8_t> reply = lan_discovery::EncodeReply(3400, kIdentification);
  // One request draws three datagrams: the first 11 bytes of the reply, a different one of 12
  // bytes, and the whole reply. Getting exactly the row for 3400 shows that the first two neither
  // make a row nor end the listening.
  ScriptedResponder stray({std::vector<std::uint8_t>(reply.begin(), reply.begin() + 11),
                           {'X', 'v', 'B', 'C', 'R', 'e', 's', 'p', 0, 0, 1, 1}, reply});
  ScriptedResponder bare({lan_discovery::EncodeReply(3500, "")});
  const std::string product = DefaultProductText();
  struct Case {
    const char* what;
    std::vector<std::uint16_t> ports;
    std::vector<Row> rows;
  } cases[] = {
      {"a node heard twice is listed once", {node->port(), node->port()}, {{"127.0.0.1", "", "3300", product}}},
      {"stray datagrams before the reply hide nothing", {stray.port()}, {{"127.0.0.1", "", "3400", product}}},
      {"a reply without text has no product", {bare.port()}, {{"127.0.0.1", "", "3500", ""}}},
  };
  for (const Case& c : cases) {
    DiscoveryScanSources sources = LoopbackSources(c.ports);
    // With no lookup function the name column stays empty, which is why the expected rows have ""
    // there.
    sources.reverseLookup = {};
    // Each case opens a new dialog, so rows from one case cannot add to the next.
    ScanInDialog(sources, [&](CHostNewAdd&, CDialogSelectHost& page) { EXPECT_EQ(Rows(*page.GetList()), c.rows) << c.what; });
  }
}

TEST_F(AddServerDiscovery, TheRangeLimitsTheRowsAndAReversedOneStartsNothing) {
  const auto node = StartResponder(3300, "");
  DiscoveryScanSources sources = LoopbackSources({node->port()});
  sources.reverseLookup = {};
  ScanInDialog(sources, [](CHostNewAdd&, CDialogSelectHost& page) { EXPECT_EQ(page.GetList()->GetItemCount(), 1); },
               "127.0.0.1", "127.0.0.1");
  ScanInDialog(sources, [](CHostNewAdd&, CDialogSelectHost& page) { EXPECT_EQ(page.GetList()->GetItemCount(), 0); },
               "127.0.0.2", "127.0.0.9");
  // script_ has already collected the dialogs of the two scans above, so the third is judged by
  // the difference: one more dialog, the add-server dialog itself.
  const std::size_t shown = script_.dialogs_shown().size();
  script_.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk));
  ScanInDialog(sources, [](CHostNewAdd&, CDialogSelectHost& page) { EXPECT_FALSE(page.IsScanning()); },
               "10.0.0.20", "10.0.0.10");
  ASSERT_FALSE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(script_.task_dialogs_shown().back().title, "Error");
  EXPECT_EQ(script_.task_dialogs_shown().back().main_instruction + script_.task_dialogs_shown().back().content,
            "Error Range IP");
  EXPECT_EQ(script_.dialogs_shown().size(), shown + 1) << "only the add-server dialog: no wait window";
}

TEST_F(AddServerDiscovery, ClosingTheDialogStopsARunningScanInsteadOfWaitingOutItsWindow) {
  const auto node = StartResponder(3300);
  // The node replies at once, but the scan would go on listening for 60 seconds, so closing the
  // dialog happens in the middle of it. The limit checked at the end is half of that, 30 seconds.
  const auto window = std::chrono::seconds(60);
  DiscoveryScanSources sources = LoopbackSources({node->port()}, window);
  sources.reverseLookup = {};
  bool started = false;
  const auto begin = std::chrono::steady_clock::now();
  {
    // The dialog lives in its own block so that its destructor runs before the time is taken. A
    // wait there would count as well as one in DoModal.
    CHostNewAdd dialog(true, CHostNewAdd::kStorageServers, true);
    script_.AnswerDialog([&](ui::Dialog&) {
      CDialogSelectHost& page = *dialog.GetDiscoveryPage();
      page.SetScanSources(sources);
      script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the scan's wait window
      // Unlike ScanInDialog, nothing is pumped here, so the scan is still running when EndDialog
      // is called.
      started = page.StartScan();
      EXPECT_TRUE(page.IsScanning());
      dialog.EndDialog(ui::id::kCancel);
    });
    EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
  }
  // A scan that never started would also close quickly, and the time check would then prove
  // nothing.
  ASSERT_TRUE(started);
  // Not a speed target: without the stop the close ends only once the whole window has passed.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, window / 2) << "the close waited for the scan's window";
}

TEST_F(AddServerDiscovery, PortsComeFromTheCatalogueAndTheBackupFormScansNothing) {
  // The expected list names 3261 twice, so repeats and order are part of the result. That one node
  // still gets one row is checked by the "heard twice" case above.
  EXPECT_EQ(GetBroadcastPorts(0), (std::vector<std::uint16_t>{3261, 3261, 33272, 33265, 33261, 33270, 33285, 33289}));
  EXPECT_EQ(GetBroadcastPorts(2), GetBroadcastPorts(0));
  EXPECT_EQ(GetBroadcastPorts(1), std::vector<std::uint16_t>{8050});
  CHostNewAdd dialog(true, CHostNewAdd::kBackupServers, true);
  std::string scanText;
  // Starts as the opposite of what is expected, so the test fails if the lambda never runs. The
  // values are copied out because the controls can be read only while the dialog is open.
  bool scanEnabled = true;
  ui::Rect scanPlace;
  int captionWidth = 0;
  script_.AnswerDialog([&](ui::Dialog&) {
    CDialogSelectHost& page = *dialog.GetDiscoveryPage();
    ui::Window* scan = page.GetDlgItem(CDialogSelectHost::kScanButton);
    scanText = page.GetDlgItemText(CDialogSelectHost::kScanButton);
    scanEnabled = scan->IsEnabled();
    scanPlace = scan->GetRect();
    captionWidth = scan->GetTextExtent(scanText).width;
    dialog.EndDialog(ui::id::kCancel);
  });
  dialog.DoModal();
  EXPECT_EQ(scanText, "Search for backup servers...");
  EXPECT_FALSE(scanEnabled);
  // Makes sure that a positive width is left after the cut. A caption 150 wide, for example,
  // should give a button 130 wide.
  ASSERT_GT(captionWidth, CDialogSelectHost::kBackupScanWidthCut);
  EXPECT_EQ(scanPlace.Width(), captionWidth - 20) << "its caption's line less 20";
  EXPECT_EQ(scanPlace.Height(), 23);
  // The mode is set through a static function and so is not tied to this dialog. Setting it to 0
  // keeps the backup form's mode from reaching the tests that run later.
  CDialogSelectHost::SetDiscoveryMode(0);
}

}  // namespace
