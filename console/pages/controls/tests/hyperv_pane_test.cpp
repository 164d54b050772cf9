// The Hyper-V server pane in a real window, built from a hypervisor filled with the host record
// the backup server sends: the disk bars (a zero-size disk among them), the memory figures, the
// volumes left out, a server name that stays text, and an item without a hypervisor.
#include "console/pages/controls/console_hyperv_pane.h"

#include <gtest/gtest.h>

#include <string>

#include "console/backup/model/hypervisor.h"
#include "console/backup/model/physical_host_info.h"
#include "console/backup/model/tests/record_fixtures.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using namespace backup_fixtures;
using controls_testing::HostWindow;

// Writes a host record byte by byte, passes it to a hypervisor as the answer to an information
// request, and checks the markup the pane builds from it. `HyperVItem` does the first half in its
// constructor, so a test only names a server, its memory and its disks. The fixture holds the pane
// and searches its markup source. The pieces searched for are exact, blanks and attribute order
// included, so a change in the pane's markup has to be followed here.
constexpr uint64_t kGB = 1024ull * 1024 * 1024;

// Sizes are in bytes, while the item's memory figures are in megabytes.
struct Disk {
  std::u16string name;
  uint64_t total;
  uint64_t free;
  bool available;
};

// The tree item of a Hyper-V server whose agent reported `server`, its memory and `disks`.
class HyperVItem : public SnapinItem {
 public:
  // The base class is constructed before `hypervisor_`, so the hypervisor is handed to the base in
  // the body and not through its constructor.
  HyperVItem(const std::string& server, uint64_t totalMB, uint64_t freeMB, const std::vector<Disk>& disks)
      : SnapinItem(SnapinItem::kHypervisor, {}, {}, {}), hypervisor_(new Hypervisor(Entry(), {})) {
    SetHypervisor(hypervisor_);
    // The record starts as just its fixed part. The volumes are appended later and so begin
    // exactly at `kVolumesOffset`; an append before that would have to move with it.
    Bytes payload(PhysicalHostInfo::kVolumesOffset);
    Text(payload, PhysicalHostInfo::kServerNameOffset, PhysicalHostInfo::kServerNameSpan, server);
    // Has to agree with the number of volumes appended below, those the pane leaves out included.
    backup_wire::WriteU32(payload, PhysicalHostInfo::kVolumeCountOffset, static_cast<uint32_t>(disks.size()));
    // The `SysInfo` offsets count from the start of that block, so each one is added to this base.
    constexpr std::size_t system = PhysicalHostInfo::kSysInfoOffset;
    Text(payload, system + SysInfo::kManufacturerOffset, SysInfo::kManufacturerSpan, "Contoso <Systems>");
    Text(payload, system + SysInfo::kProcessorOffset, SysInfo::kProcessorSpan, "Xeon E5");
    // Speed 3 and count 8 are what the pane shows as "8 x 3 GHz".
    backup_wire::WriteU32(payload, system + SysInfo::kSpeedOffset, 3);
    backup_wire::WriteU32(payload, system + SysInfo::kCountOffset, 8);
    backup_wire::WriteU64(payload, system + SysInfo::kTotalMemoryOffset, totalMB);
    backup_wire::WriteU64(payload, system + SysInfo::kFreeMemoryOffset, freeMB);
    for (const Disk& disk : disks) Append(payload, Volume(disk.name, disk.total, disk.free, 1, disk.available));
    // The record is given as the reply to a pending `OSQ_CLIENT_GET_INFO`. The buffer ends with
    // this constructor, so its bytes must not be read through this pointer later.
    hypervisor_->Notify(OSQ_CLIENT_INFO, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()),
                        Pending(OSQ_CLIENT_GET_INFO));
  }

 private:
  // Called from the initializer list, before the item's own members exist, and static, so it
  // cannot touch them.
  static BackupServerListEntry Entry() {
    BackupServerListEntry entry;
    backup_wire::WriteText(entry.bytes, 4, 64, "HV01");
    return entry;
  }
  SharedPtr<Hypervisor> hypervisor_;
};

class HyperVPane : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    ASSERT_TRUE(pane.Create(&host, 4018, ui::Rect::FromSize(0, 0, 940, 420)));
  }
  bool Has(const std::string& piece) const { return pane.GetMarkupText().find(piece) != std::string::npos; }

  // As large as the pane, so the screenshot of the host holds the whole pane.
  HostWindow host{940, 420};
  ConsoleHyperVPane pane;
};

TEST_F(HyperVPane, DiskBarsAndMemoryFiguresFollowTheHostRecord) {
  // The bar is 200 pixels inside its 202-pixel frame and shows the free share. C: has 50 of 200 GB
  // free, which gives 50 pixels. D: has 19 * kGB / 10 free, rounded down to a whole byte, so 0.19
  // * 200 falls just short of 38 and is cut to 37. E: has size 0 and must not lead to a division
  // by it. Memory is one pixel per per cent used: (8192 - 2048) / 8192 is 75.
  pane.SetServerItem(SharedPtr<SnapinItem>(new HyperVItem(
      "hv01 & <b>", 8192, 2048,
      {{u"C:\\", 200 * kGB, 50 * kGB, true},
       {u"D:\\", 10 * kGB, 19 * kGB / 10, true},
       {u"E:\\", 0, 0, true},
       {u"F:\\", 100 * kGB, 100 * kGB, false},
       {u"", 100 * kGB, 1 * kGB, true}})));
  ASSERT_NE(pane.GetMarkupElement(), nullptr) << "the page parses";
  const struct {
    const char* what;
    std::string piece;
    bool present;
  } cases[] = {
      {"50 GB free of 200 GB: a quarter of the bar", "Text='Local disk (C:\\)'/><Border  Padding='0,4,0,20'><Canvas>"
       "<Border Height='13' Width='202'", true},
      {"the C: bar", "Width='50' BorderThickness='0'", true},
      {"the C: text", "Text='50 GB free of 200 GB'", true},
      {"1.9 GB free shows as 1 GB", "Text='1 GB free of 10 GB'", true},
      {"a bar is truncated: 1.9 GB (less a byte) of 10 GB is 37 pixels", "Width='37' BorderThickness='0'", true},
      {"a disk of size 0 gets an empty bar", "Text='0 GB free of 0 GB'", true},
      {"the E: bar", "Local disk (E:\\)'/><Border  Padding='0,4,0,20'><Canvas><Border Height='13' Width='202' "
       "BorderBrush='#BBBBBB' BorderThickness='1'><Border.Background><LinearGradientBrush StartPoint='0, 0' "
       "EndPoint='0,1'><GradientStop Color='#EEEEEE' Offset='0'/><GradientStop Color='#FFFFFF' Offset='2'/>"
       "</LinearGradientBrush></Border.Background><StackPanel Orientation='Horizontal'><Border Height='16' "
       "Width='0'", true},
      {"an unavailable volume is left out", "Local disk (F:", false},
      {"an unnamed volume is left out", "Local disk ()", false},
      {"8192 MB total", "<TextBlock >8192 MB</TextBlock>", true},
      {"75 % used: a 75-pixel bar", "<Border Height='13' Width='75' BorderThickness='0'>", true},
      {"6144 MB used", "<TextBlock >6144 MB</TextBlock>", true},
      {"processor count and speed", "<TextBlock >8 x 3 GHz</TextBlock>", true},
      {"the translated label", "<TextBlock FontWeight='Bold'>Hyper-V Host Name</TextBlock>", true},
      {"the host name escaped", "<TextBlock>hv01 &amp; &lt;b&gt;</TextBlock>", true},
      {"the manufacturer escaped", "<TextBlock>Contoso &lt;Systems&gt;</TextBlock>", true},
  };
  // Has one row for each rule, and `what` names the row that fails; the two rows with `present`
  // false check volumes that must not appear.
  for (const auto& c : cases) EXPECT_EQ(Has(c.piece), c.present) << c.what;
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host, controls_testing::ScreenshotPath("hyperv_pane", "controls")));
}

// Figures that cannot be (more free than there is) still draw every bar inside its frame.
TEST_F(HyperVPane, MoreFreeThanTheTotalFillsNoBarPastItsFrame) {
  // Unlimited, the disk bar would be 50 / 10 * 200 = 1000 pixels and the memory used 1000 - 5000 =
  // -4000 MB. The checks below look for the limited values, 200 pixels and 0 MB, and for the
  // absence of the raw ones.
  pane.SetServerItem(SharedPtr<SnapinItem>(new HyperVItem("hv02", 1000, 5000, {{u"C:\\", 10 * kGB, 50 * kGB, true}})));
  ASSERT_NE(pane.GetMarkupElement(), nullptr);
  EXPECT_TRUE(Has("Width='200' BorderThickness='0'")) << "a full disk bar, not a wider one";
  EXPECT_FALSE(Has("Width='1000' BorderThickness='0'"));
  EXPECT_TRUE(Has("<Border Height='13' Width='0' BorderThickness='0'>")) << "no memory used";
  EXPECT_TRUE(Has("<TextBlock >0 MB</TextBlock>"));
  EXPECT_FALSE(Has("-4000 MB"));
}

TEST_F(HyperVPane, WithoutMemoryTotalOrHypervisorThePaneStaysSane) {
  // With a memory total of 0 the share used cannot be worked out by dividing, and the bar is
  // expected at 0. The empty disk list gives a page without disk bars that still parses.
  pane.SetServerItem(SharedPtr<SnapinItem>(new HyperVItem("empty", 0, 0, {})));
  ASSERT_NE(pane.GetMarkupElement(), nullptr);
  EXPECT_TRUE(Has("<Border Height='13' Width='0' BorderThickness='0'>")) << "no total: 0 % used";
  EXPECT_FALSE(Has("Local disk"));
  // Kept to compare with: the two calls below must leave exactly this text.
  const std::string shown = pane.GetMarkupText();

  pane.SetServerItem(SharedPtr<SnapinItem>(new SnapinItem(SnapinItem::kHypervisor, {}, {}, {})));
  EXPECT_EQ(pane.GetMarkupText(), shown) << "an item without a hypervisor keeps what was shown";
  // An empty pointer is accepted as well and changes nothing, so a caller need not test for it
  // first.
  pane.SetServerItem({});
  EXPECT_EQ(pane.GetMarkupText(), shown);
}

}  // namespace
