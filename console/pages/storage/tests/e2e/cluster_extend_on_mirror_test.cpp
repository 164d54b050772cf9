// Extend on a clustered storage in the main window over a live two-node mirror: the storage
// page's link runs the mirror plug-in's extend command, whose page asks the new size; both nodes'
// storage gets room for it first, then both grow the device, and clients of either node read and
// write past the old end while the mirror stays in step. A size the page refuses, a node without
// room and a node that is down leave the device as it was on both nodes, with the reason shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/pages/storage/clustered_storage_page.h"
#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/wizards/commands/console_command_wizards.h"
#include "console/wizards/commands/wizard_configure_device_command.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "platform/os/file_system.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/window/window.h"

namespace {

using storage_service::testing::CapacityOf;
using storage_service::testing::IscsiContext;

constexpr uint64_t kMib = 1 << 20;
constexpr uint64_t kOldMib = 16;
constexpr uint32_t kBlock = 512;

std::string ExtendShot(const char* name) { return ui::testing::ScreenshotPath("storage_pages", name); }

IscsiContext SessionTo(size_t n, const char* initiator) {
  IscsiContext context(iscsi_create_context(initiator));
  iscsi_set_targetname(context.get(), MirrorNodes::TargetOf(n).c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  const std::string portal = StorageNodes::AddressOf(n) + ":" + std::to_string(StorageNodes::kIscsiPort);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return IscsiContext();
  return context;
}

// A command's task, sent again once when the first answer is the unit attention of a change
// (the capacity's, after the device grew).
template <typename Send>
scsi_task* Settled(Send send) {
  scsi_task* task = send();
  if (task != nullptr && task->status == SCSI_STATUS_CHECK_CONDITION &&
      task->sense.key == SCSI_SENSE_UNIT_ATTENTION) {
    scsi_free_scsi_task(task);
    task = send();
  }
  return task;
}

bool WriteBlocks(iscsi_context* session, uint64_t lba, std::vector<uint8_t> data) {
  scsi_task* task = Settled([&] {
    return iscsi_write16_sync(session, 0, lba, data.data(), static_cast<uint32_t>(data.size()), kBlock, 0, 0, 0, 0, 0);
  });
  const bool good = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  return good;
}

std::vector<uint8_t> ReadBlocks(iscsi_context* session, uint64_t lba, uint32_t bytes) {
  scsi_task* task = Settled([&] { return iscsi_read16_sync(session, 0, lba, bytes, kBlock, 0, 0, 0, 0, 0); });
  std::vector<uint8_t> data;
  if (task != nullptr && task->status == SCSI_STATUS_GOOD && task->datain.size >= static_cast<int>(bytes)) {
    data.assign(task->datain.data, task->datain.data + bytes);
  }
  if (task != nullptr) scsi_free_scsi_task(task);
  return data;
}

std::vector<uint8_t> Filled(uint32_t bytes, uint8_t seed) {
  std::vector<uint8_t> data(bytes);
  for (uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
  return data;
}

class ConsoleLeftPartsExtend : public MirrorClusterWindow {
 protected:
  // As the application does: the plug-ins, loaded by the window's set-up, run their console
  // commands through the controller, which shows the commands' configuration sheets.
  void SetUp() override {
    GetPluginsManager().SetFrontController(&controller_);
    MirrorClusterWindow::SetUp();
    if (HasFatalFailure()) return;
    controller_.SetCommandWizards(&commandWizards_);
  }
  void TearDown() override {
    controller_.SetCommandWizards(nullptr);
    MirrorClusterWindow::TearDown();
    GetPluginsManager().SetFrontController(nullptr);
  }

  // What the page shows and what became of the typed size.
  struct Run {
    bool sheetShown = false;
    std::string shownSize;
    int activeAfterFinish = -1;
    std::vector<ui::TaskDialogContents> boxes;
  };

  // How a run ends: the device grown; the command run and its failure shown; the page refusing
  // Finish with its reason, then left with Cancel.
  enum class Ends { kGrown, kFailureShown, kPageRefused };

  // The storage page's Extend link, the size typed on the command's page and Finish. A command
  // that runs does so behind its progress dialog, which ends by itself; each box shown is
  // pressed OK.
  Run Extend(const std::string& typed, Ends ends = Ends::kGrown) {
    const bool cancelAfter = ends == Ends::kPageRefused;
    Run run;
    auto* page = StoragePage<ClusteredStoragePage>(ClusteredStoragePage::kPageId);
    EXPECT_NE(page, nullptr);
    if (page == nullptr) return run;
    // The "Extend..." beside the size (the actions pane's link runs the same command).
    ui::markup::Element* link = pane_testing::ByTag(page->properties().GetMarkupElement(), "Hyperlink", "34118");
    EXPECT_NE(link, nullptr) << pane_testing::TextsOf(page->properties());
    if (link == nullptr) return run;
    const size_t boxesBefore = script_.task_dialogs_shown().size();
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto* sheet = dynamic_cast<WizardConfigureDeviceCommand*>(&dialog);
      ASSERT_NE(sheet, nullptr) << "a dialog of another kind: " << typeid(dialog).name() << " " << dialog.GetText();
      run.sheetShown = true;
      auto* described = dynamic_cast<WizardPageGeneric*>(sheet->GetPage(sheet->GetActiveIndex()));
      ASSERT_NE(described, nullptr);
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return described->IsLaidOut(); }));
      const SharedPtr<WizardPageControl> size = described->FindControl("newSize");
      ASSERT_NE(size.Get(), nullptr);
      run.shownSize = size->GetControlWindow()->GetText();
      if (ends == Ends::kGrown) {
        ui::ProcessPendingMessages();
        EXPECT_TRUE(ui::testing::SaveScreenshot(*sheet, ExtendShot("extend_mirrored_device")));
      }
      size->GetControlWindow()->SetText(typed);
      const size_t boxes = script_.task_dialogs_shown().size();
      sheet->PressButton(ui::psbtn::kFinish);
      ui::testing::PumpUntil([&] { return !sheet->IsVisible() || script_.task_dialogs_shown().size() != boxes; });
      run.activeAfterFinish = sheet->IsVisible() ? sheet->GetActiveIndex() : -1;
      if (sheet->IsVisible() && cancelAfter) sheet->PressButton(ui::psbtn::kCancel);
    });
    if (!cancelAfter) script_.AnswerDialog([](ui::Dialog&) {});
    if (ends != Ends::kGrown) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    ui::testing::Click(page->properties(), pane_testing::LinkCentreOf(*link));
    run.boxes.assign(script_.task_dialogs_shown().begin() + static_cast<std::ptrdiff_t>(boxesBefore),
                     script_.task_dialogs_shown().end());
    EXPECT_EQ(script_.unanswered(), 0) << ::testing::PrintToString(script_.dialogs_shown());
    return run;
  }
  std::string SizeOn(size_t n) { return mirror_->DescriptionValue(n, "ImageSizeLow"); }
  ConsoleCommandWizards commandWizards_;
  static std::string Bytes(uint64_t mib) { return std::to_string(mib * kMib); }
  // Both nodes' devices of `mib` MiB, as their information and their clients tell.
  void ExpectSizeOnBoth(uint64_t mib) {
    for (size_t n = 1; n <= 2; ++n) {
      EXPECT_EQ(SizeOn(n), Bytes(mib)) << "node " << n << Logs();
      IscsiContext session = SessionTo(n, "iqn.2026-12.test:extend-size");
      ASSERT_TRUE(session) << "node " << n;
      EXPECT_EQ(CapacityOf(session.get()), mib * kMib) << "node " << n;
    }
  }
};

TEST_F(ConsoleLeftPartsExtend, TheNewSizeGrowsTheDeviceOnBothNodesWhileClientsWriteThroughBoth) {
  // Clients of both nodes write below the old end all along.
  std::atomic<bool> stop{false};
  std::atomic<int> failed{0};
  std::vector<std::thread> writers;
  for (size_t n = 1; n <= 2; ++n) {
    writers.emplace_back([&, n] {
      IscsiContext session = SessionTo(n, n == 1 ? "iqn.2026-12.test:extend-writer1" : "iqn.2026-12.test:extend-writer2");
      if (!session) {
        ++failed;
        return;
      }
      for (uint64_t round = 0; !stop.load(); ++round) {
        const uint64_t lba = (n - 1) * 1024 + (round % 64) * 8;
        if (!WriteBlocks(session.get(), lba, Filled(8 * kBlock, static_cast<uint8_t>(round + n)))) ++failed;
      }
    });
  }
  const Run run = Extend("48");
  stop = true;
  for (std::thread& writer : writers) writer.join();
  EXPECT_TRUE(run.sheetShown);
  EXPECT_EQ(run.shownSize, "16") << "the page opens with the device's size";
  EXPECT_EQ(run.activeAfterFinish, -1) << "Finish ended the page";
  EXPECT_TRUE(run.boxes.empty()) << run.boxes.front().content;
  EXPECT_EQ(failed.load(), 0) << "a client write failed while the device grew" << Logs();
  ASSERT_NO_FATAL_FAILURE(ExpectSizeOnBoth(48));
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(std::chrono::seconds(60), &error)) << error << Logs();

  // Past the old end: written through each node, read back through the other.
  const uint64_t pastOldEnd = kOldMib * kMib / kBlock;
  IscsiContext one = SessionTo(1, "iqn.2026-12.test:extend-reader1");
  IscsiContext two = SessionTo(2, "iqn.2026-12.test:extend-reader2");
  ASSERT_TRUE(one && two);
  const std::vector<uint8_t> first = Filled(16 * kBlock, 11);
  const std::vector<uint8_t> last = Filled(16 * kBlock, 97);
  ASSERT_TRUE(WriteBlocks(one.get(), pastOldEnd + 8, first)) << Logs();
  ASSERT_TRUE(WriteBlocks(two.get(), 48 * kMib / kBlock - 16, last)) << Logs();
  EXPECT_EQ(ReadBlocks(two.get(), pastOldEnd + 8, 16 * kBlock), first);
  EXPECT_EQ(ReadBlocks(one.get(), 48 * kMib / kBlock - 16, 16 * kBlock), last);
  // What both clients wrote below the old end reads the same through both nodes.
  EXPECT_EQ(ReadBlocks(one.get(), 0, 2048 * kBlock), ReadBlocks(two.get(), 0, 2048 * kBlock));

  // The console reads the grown device of both servers.
  for (const SharedPtr<Connection>& connection : {connection_, second_}) {
    const SharedPtr<Device> device = connection->FindDevice(MirrorNodes::kDeviceName);
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_EQ(device->GetSize(), 48 * kMib) << connection->GetHostID().GetValueText();
  }
}

TEST_F(ConsoleLeftPartsExtend, ASizeThePageRefusesSendsNothing) {
  const struct {
    const char* typed;
    const char* reason;
  } cases[] = {
      {"16", "larger than the device's current size"},
      {"8", "larger than the device's current size"},
      {"0", "from 1 to 16777216"},
      {"16777217", "from 1 to 16777216"},
      {"99999999999999999999999", "from 1 to 16777216"},
      {"", "from 1 to 16777216"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    const Run run = Extend(c.typed, Ends::kPageRefused);
    ASSERT_TRUE(run.sheetShown);
    EXPECT_EQ(run.activeAfterFinish, 0) << "the page stays";
    ASSERT_FALSE(run.boxes.empty()) << "the reason is shown";
    const std::string text = run.boxes.back().main_instruction + run.boxes.back().content;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(SizeOn(1), Bytes(kOldMib));
    EXPECT_EQ(SizeOn(2), Bytes(kOldMib));
  }
  EXPECT_EQ(std::filesystem::file_size(mirror_->ImagePath(1)), kOldMib * kMib);
  EXPECT_EQ(std::filesystem::file_size(mirror_->ImagePath(2)), kOldMib * kMib);
}

TEST_F(ConsoleLeftPartsExtend, ANodeWithoutRoomOrANodeDownLeavesTheDeviceAsItWasOnBoth) {
  // Node 2's image flat: its storage cannot grow past the disk's free space.
  // (beside the node's own open, which keeps other openers of the layer out).
  {
    const int image = ::open(mirror_->ImagePath(2).c_str(), O_RDWR);
    ASSERT_GE(image, 0);
    EXPECT_EQ(::posix_fallocate(image, 0, static_cast<off_t>(kOldMib * kMib)), 0);
    ::close(image);
  }
  os::DiskSpace space;
  ASSERT_EQ(os::QueryDiskSpace(mirror_->ImagePath(2), &space), os::kErrorSuccess);
  const uint64_t pastFree = space.free_to_caller / kMib + kOldMib + 1024;
  if (pastFree <= 16777216) {
    const Run run = Extend(std::to_string(pastFree), Ends::kFailureShown);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].content.find("Not every server of the mirror could make room"), std::string::npos)
        << run.boxes[0].content;
    EXPECT_NE(run.boxes[0].content.find("There is not enough space on the disk."), std::string::npos)
        << run.boxes[0].content;
    ASSERT_NO_FATAL_FAILURE(ExpectSizeOnBoth(kOldMib));
    EXPECT_EQ(std::filesystem::file_size(mirror_->ImagePath(1)), kOldMib * kMib) << "node 1 made no room either";
    EXPECT_EQ(std::filesystem::file_size(mirror_->ImagePath(2)), kOldMib * kMib);
  }

  // Node 2 down: node 1 refuses to grow a mirror it cannot grow whole.
  mirror_->nodes().Kill(2);
  const Run down = Extend("32", Ends::kFailureShown);
  ASSERT_FALSE(down.boxes.empty());
  EXPECT_NE(down.boxes.back().content.find("Not every server of the mirror could make room"), std::string::npos)
      << down.boxes.back().content;
  EXPECT_EQ(SizeOn(1), Bytes(kOldMib)) << Logs();
  IscsiContext session = SessionTo(1, "iqn.2026-12.test:extend-down");
  if (session) {
    EXPECT_EQ(CapacityOf(session.get()), kOldMib * kMib);
  }
  EXPECT_EQ(std::filesystem::file_size(mirror_->ImagePath(1)), kOldMib * kMib);
}

// The command goes to node 1, which grows its partner first: a client of node 2 writing just past
// the old end meanwhile is refused until both have grown (node 1 would refuse node 2's forwarded
// write), then taken; the mirror stays in step and both nodes read the same there.
TEST_F(ConsoleLeftPartsExtend, WritesPastTheOldEndThroughTheNodeGrownFirstLeaveBothInStep) {
  const uint64_t oldEnd = kOldMib * kMib / kBlock;
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::thread writer([&] {
    IscsiContext session = SessionTo(2, "iqn.2026-12.test:extend-edge");
    for (uint64_t round = 0; session && !stop.load(); ++round) {
      if (WriteBlocks(session.get(), oldEnd + (round % 16) * 8, Filled(8 * kBlock, static_cast<uint8_t>(round)))) ++taken;
    }
  });
  const Run run = Extend("48");
  stop = true;
  writer.join();
  EXPECT_TRUE(run.boxes.empty());
  ASSERT_NO_FATAL_FAILURE(ExpectSizeOnBoth(48));
  // Neither node counted the other out on the way (a resynchronisation would hide it later).
  for (size_t n = 1; n <= 2; ++n) EXPECT_EQ(mirror_->DescriptionValue(n, "ha_synch_status"), "1") << "node " << n;
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(std::chrono::seconds(60), &error)) << error << Logs();
  IscsiContext one = SessionTo(1, "iqn.2026-12.test:extend-edge-reader1");
  IscsiContext two = SessionTo(2, "iqn.2026-12.test:extend-edge-reader2");
  ASSERT_TRUE(one && two);
  // Once grown, a last write there lands on both.
  ASSERT_TRUE(WriteBlocks(two.get(), oldEnd, Filled(8 * kBlock, 201)));
  EXPECT_GT(taken.load(), 0) << "no write past the old end was taken after the growth";
  const std::vector<uint8_t> throughOne = ReadBlocks(one.get(), oldEnd, 128 * kBlock);
  EXPECT_EQ(throughOne.size(), 128 * kBlock);
  EXPECT_EQ(throughOne, ReadBlocks(two.get(), oldEnd, 128 * kBlock));
  EXPECT_EQ(ReadBlocks(one.get(), oldEnd, 8 * kBlock), Filled(8 * kBlock, 201));
}

}  // namespace
