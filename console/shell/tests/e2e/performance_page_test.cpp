// The performance page in the main window over a whole storage node whose history the test
// wrote before the node started (the node's own samples, taken at the real time, lie outside the
// periods drawn, which end at the time of the test's manual clock): the last hour and day of the
// server and of a target drawn, the memory size read from the node, the choice kept across a
// restart of the window, and the saved bitmap equal to what the graph shows. And over a node
// that samples on a manual clock from its start: its live hour and day fit the plot.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/pages/server/host_performance_page.h"
#include "console/pages/server/performance/bitmap_file.h"
#include "console/pages/server/performance/host_performance_legend_view.h"
#include "console/pages/server/performance/performance_size_text.h"
#include "console/pages/server/performance/tests/performance_curves.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/clock.h"
#include "platform/storage_service/config/record_file.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/control/commands/machine_load.h"
#include "platform/storage_service/control/commands/performance_history.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/images/window_capture.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

using namespace std::chrono;
using performance_testing::Curves;

constexpr int64_t kGiB = 1024LL * 1024 * 1024;
constexpr int64_t kMiB = 1024LL * 1024;

// The number of points of each curve of a picture.
std::vector<std::size_t> PointCounts(const std::string& markup) {
  std::vector<std::size_t> counts;
  for (const auto& curve : Curves(markup)) counts.push_back(curve.size());
  return counts;
}

// The main window over a node with the performance monitor on, and the page's controls.
class PerformancePageFixture : public MainWindowOverNode {
 protected:
  void SetUp() override {
    SetFrontController(&controller_);
    PrepareDataFolder();
    if (HasFatalFailure()) return;
    MainWindowOverNode::SetUp();
    if (HasFatalFailure()) return;
    // The console keeps each server's chart choice for the process; every node of these tests
    // has the same address, so a choice an earlier test made would be this test's start.
    const PerformanceChartSettings start;
    GetConfigurationManager().GetPerformanceOptions().SetHostSettings(
        HostPerformanceView::ServerName(host_), start.deviceChart, start.period, start.counter, start.type,
        start.device, start.target);
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &reply, "PerformanceMonitorEnabled", "yes", 0), 0);
    ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  }
  void TearDown() override {
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
  }
  // What the data folder holds before the node starts.
  virtual void PrepareDataFolder() {}
  HostPerformancePage* ShowPage() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->kind() == SnapinItem::kServer) {
        tree.SetFocusedRow(row);
        break;
      }
    }
    const SharedPtr<IConsoleSnapInView> page = frame_->GetDetailsView()->SelectPage(HostPerformancePage::kPageId);
    return dynamic_cast<HostPerformancePage*>(page.Get());
  }
  void Choose(HostPerformancePage& page, int combo, int position) {
    page.toolBar().ComboSetCurSel(combo, position);
    page.Send(ui::msg::kCommand, static_cast<uintptr_t>(combo | ui::cmd::kComboSelChange << 16), 0);
  }
  void Click(HostPerformancePage& page, int command) { page.Send(ui::msg::kCommand, static_cast<uintptr_t>(command), 0); }
  std::vector<PerformanceLegendRow> LegendRows(HostPerformancePage& page) {
    std::vector<PerformanceLegendRow> rows;
    const ui::ReportRecords& records = page.view().legend().records();
    for (int i = 0; i < records.GetCount(); ++i) {
      const ui::ReportRecord& record = *records.GetAt(i);
      auto text = [&record](int column) { return record.GetItem(column)->text; };
      rows.push_back({"", text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)});
    }
    return rows;
  }

};

class PerformancePageOverNode : public PerformancePageFixture {
 protected:
  // The end of every period drawn: long before the node's own samples.
  static constexpr int64_t kEnd = 1'780'315'200;  // 2026-06-01 12:00:00 UTC

  void PrepareDataFolder() override {
    target_ = FirstStartsTarget();
    ASSERT_FALSE(target_.empty());
    WriteHistory();
  }
  // The demo target of the node's first start, which makes its configuration.
  std::string FirstStartsTarget() {
    storage_service::StorageNode first(storage_service::testing::LoopbackNodeSettings(data_.path()));
    std::string error;
    if (!first.Start(&error) || !first.demo()) return {};
    return first.demo()->target_name;
  }
  // A day of samples 20 seconds apart up to kEnd: the server's processor at 40 %, memory at 50 %
  // (2 GiB in use), 100 operations a second on the server, 1.5 MiB a second read from the target.
  void WriteHistory() const {
    std::vector<storage_service::Record> records;
    for (int64_t i = 0; i < 4320; ++i) {
      const std::string time = std::to_string(kEnd - 86400 + 20 * i);
      records.push_back({"system", "", time, "40", "50", std::to_string(2 * kGiB)});
      records.push_back({"server", "", time, "100", std::to_string(kMiB), "0"});
      records.push_back({"target", target_, time, "30", std::to_string(kMiB * 3 / 2), "0"});
    }
    std::string error;
    ASSERT_TRUE(storage_service::WriteRecords(
        data_.path() + "/" + storage_service::control::kPerformanceHistoryFile, "# history", records, &error))
        << error;
  }
  // Runs `step` at kEnd on the manual clock; the clock is moved on afterwards, so that nothing
  // that began to wait on it meanwhile waits for ever, and set back to kEnd.
  template <class Step>
  void AtTheEnd(Step step) {
    {
      os::ScopedClockOverride at(clock_);
      step();
    }
    clock_.Advance(86'400'000);
    clock_.SetUtc(os::UtcTime{seconds{kEnd}});
  }
  os::ManualClock clock_{os::ManualClock::kDefaultStartMilliseconds, os::UtcTime{seconds{kEnd}}};
  std::string target_;
};

TEST_F(PerformancePageOverNode, TheServersHourAndDayAndATargetsHourAreDrawnFromTheNodesHistory) {
  HostPerformancePage* page = nullptr;
  AtTheEnd([&] { page = ShowPage(); });
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisible());
  EXPECT_EQ(page->view().chart().endText(), std::to_string(kEnd));
  EXPECT_EQ(PointCounts(page->view().GetMarkupText()), (std::vector<std::size_t>{180, 180}))
      << "the hour's samples 20 seconds apart, processor and memory";
  std::vector<PerformanceLegendRow> rows = LegendRows(*page);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].measurement, "CPU Load");
  EXPECT_EQ(rows[0].average, "40");
  EXPECT_EQ(rows[1].latest, "2.00");
  EXPECT_EQ(rows[1].units, "Gigabyte");
  const auto machine = storage_service::control::ReadMachineLoad();
  ASSERT_TRUE(machine);
  int unit = kUnitNotChosen;
  const std::string ramTotal = FormatPerformanceSize(static_cast<int64_t>(machine->memoryTotal), unit, true);
  EXPECT_NE(page->view().GetMarkupText().find("Text='" + ramTotal + "' />"), std::string::npos)
      << "the node's RAMTotal on the right: " << ramTotal;
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "performance")));

  AtTheEnd([&] {
    Choose(*page, HostPerformancePage::kCounterCombo, 3);
    Click(*page, HostPerformancePage::kLast24HoursCommand);
  });
  EXPECT_EQ(PointCounts(page->view().GetMarkupText()), (std::vector<std::size_t>{180}))
      << "4320 samples, 24 to a point, fill the plot";
  rows = LegendRows(*page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].maximum, "100");
  EXPECT_EQ(rows[0].measurement, "IOPS Load");

  ASSERT_EQ(page->toolBar().ComboGetCount(HostPerformancePage::kSourceCombo), 2) << "the server and the demo target";
  AtTheEnd([&] {
    Click(*page, HostPerformancePage::kLastHourCommand);
    Choose(*page, HostPerformancePage::kSourceCombo, 1);
  });
  EXPECT_EQ(page->toolBar().ComboGetCurSel(HostPerformancePage::kCounterCombo), 0) << "a target starts at its reads";
  EXPECT_TRUE(page->toolBar().IsControlVisible(HostPerformancePage::kDevicesCombo));
  rows = LegendRows(*page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].object, target_);
  EXPECT_EQ(rows[0].measurement, "Read Bandwidth");
  EXPECT_EQ(rows[0].latest, "1.50");
  EXPECT_EQ(rows[0].units, "MB per Second");
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "performance_target")));
}

TEST_F(PerformancePageOverNode, TheChoiceComesBackAfterARestartAndTheSavedBitmapIsTheGraph) {
  HostPerformancePage* page = nullptr;
  AtTheEnd([&] {
    page = ShowPage();
    ASSERT_NE(page, nullptr);
    Choose(*page, HostPerformancePage::kSourceCombo, 1);
    Click(*page, HostPerformancePage::kLast24HoursCommand);
  });
  ASSERT_NE(page, nullptr);
  const std::string key = page->serverName();
  // A restart: the section written as the configuration file holds it, the choice in memory
  // changed, the window closed, the section read back and the window made anew.
  PerformanceOptions& options = GetConfigurationManager().GetPerformanceOptions();
  xml::XmlDocument file;
  file.Create("configuration");
  ASSERT_TRUE(options.Save(file.GetRoot()));
  options.SetHostSettings(key, false, 0, 0, 0, "", "server");
  CloseWindow();
  ASSERT_TRUE(options.Load(file.GetRoot().GetChild("performance")));
  ASSERT_TRUE(OpenWindow());
  AtTheEnd([&] { page = ShowPage(); });
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->toolBar().ComboGetCurSel(HostPerformancePage::kSourceCombo), 1) << "the target again";
  EXPECT_TRUE(page->toolBar().IsControlChecked(HostPerformancePage::kLast24HoursCommand));
  EXPECT_EQ(page->view().chart().beginText(), std::to_string(kEnd - 86400));

  const std::string path = data_.path() + "/graph";
  bool saved = false;
  AtTheEnd([&] { saved = page->SaveGraphTo(path); });
  ASSERT_TRUE(saved);
  std::string bytes;
  ASSERT_EQ(storage_service::control::ReadFileBytes(path + ".bmp", 0, 64 * kMiB, &bytes), os::kErrorSuccess);
  EXPECT_EQ(bytes, BitmapFileBytes(ui::CaptureWindow(page->view(), page->SavedPictureRect())))
      << "the file holds what the graph shows";
  EXPECT_GT(bytes.size(), 54u);

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  AtTheEnd([&] { saved = page->SaveGraphTo(data_.path() + "/no/such/folder/graph.BMP"); });
  EXPECT_FALSE(saved);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
}

// The page as a user switches to it and away, a row of its legend chosen: the server is
// refreshed while another tab shows (as the console's refreshes do), so each switch back
// refills the legend as the page comes up and the window paints, the page's own Refresh among
// them, and the background refresh runs all the while. Fifty switches leave the process alive
// and the page drawn.
class PerformanceTabSwitches : public PerformancePageFixture {};

TEST_F(PerformanceTabSwitches, FiftySwitchesWithTheMonitorOnAndTheRefreshRunningKeepTheWindowAlive) {
  HostPerformancePage* page = ShowPage();
  ASSERT_NE(page, nullptr);
  controller_.StartBackgroundRefresh();
  auto& details = *dynamic_cast<ConsoleSnapinDetailsView*>(frame_->GetDetailsView());
  ui::TabControl& tabs = *details.tabs();
  const int performance = tabs.GetCurSel();
  const int other = performance == 0 ? 1 : 0;
  ASSERT_GE(tabs.GetItemCount(), 2);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE("switch " + std::to_string(i));
    const int tab = i % 2 == 0 ? other : performance;
    const ui::Rect at = tabs.GetItemRect(tab);
    ASSERT_FALSE(at.IsEmpty());
    ui::testing::Click(tabs, ui::Point{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
    ASSERT_EQ(tabs.GetCurSel(), tab);
    ui::ProcessPendingMessages();
    if (tab == other) controller_.UpdateHostInTree(host_);
    if (tab == performance) {
      if (page->view().legend().GetRowCount() > 0 && page->view().legend().GetFocusedRow() < 0) {
        page->view().legend().SetFocusedRow(0);
      }
      ASSERT_TRUE(page->IsVisible());
      if (i % 4 == 1) Click(*page, HostPerformancePage::kRefreshCommand);
      ui::ProcessPendingMessages();
      EXPECT_EQ(page->view().legend().GetRowCount(), page->view().legend().records().GetCount())
          << "every legend row has its record once the window is free";
    }
  }
  controller_.StopBackgroundRefresh();
  ASSERT_EQ(tabs.GetCurSel(), performance);
  EXPECT_GT(page->view().legend().GetRowCount(), 0);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "performance_after_switches")));
}

// A node that samples on the test's manual clock from its start, and the page that draws at that
// clock's time: the samples of an hour fill the hour's plot to its end and no further, and in the
// day they stand at the plot's right end, the time before them on the zero line.
class PerformancePageOverLiveNode : public PerformancePageFixture {
 protected:
  // Moves the clock on by `seconds` a round of the node's at a time, waiting for each round.
  void Sample(int64_t seconds) {
    const storage_service::control::PerformanceHistory& history = *node_->performance_history();
    for (int64_t done = 0; done < seconds * 1000; done += storage_service::control::kPerformanceSampleIntervalMs) {
      const uint64_t rounds = history.Rounds();
      clock_.Advance(storage_service::control::kPerformanceSampleIntervalMs);
      history.AwaitRounds(rounds + 1);
    }
  }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(PerformancePageOverLiveNode, AnHourOfLiveSamplesFillsTheHourAndStandsAtTheDaysEnd) {
  Sample(3600);
  // The page draws between two rounds, as a console does.
  clock_.Advance(storage_service::control::kPerformanceSampleIntervalMs / 2);
  HostPerformancePage* page = ShowPage();
  ASSERT_NE(page, nullptr);
  const int plotWidth = page->view().chart().plotWidth();
  const int step = page->view().chart().step();
  auto curves = Curves(page->view().GetMarkupText());
  ASSERT_EQ(curves.size(), 2u) << "processor and memory";
  for (const auto& curve : curves) {
    ASSERT_FALSE(curve.empty());
    EXPECT_EQ(curve.size(), 180u);
    EXPECT_EQ(curve.back().first, plotWidth) << "the newest sample at the plot's end";
  }
  // The legend's first header, the colour key's, shows its caption whole beside the others.
  const HostPerformanceLegendView& legend = page->view().legend();
  EXPECT_GE(legend.GetColumn(0)->width, legend.GetTextWidth(legend.GetColumn(0)->caption, true))
      << legend.GetColumn(0)->caption;
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "performance_live_hour")));

  Choose(*page, HostPerformancePage::kCounterCombo, 3);
  Click(*page, HostPerformancePage::kLast24HoursCommand);
  curves = Curves(page->view().GetMarkupText());
  ASSERT_EQ(curves.size(), 1u);
  const auto& day = curves[0];
  ASSERT_FALSE(day.empty());
  // 23 hours on the zero line, then the hour's 180 samples, 24 to a point.
  const int hourStart = static_cast<int>(day.size()) - 180 / 24;
  ASSERT_GT(hourStart, 0);
  EXPECT_EQ(day[static_cast<std::size_t>(hourStart) - 1].second, 225) << "the time before the node sampled";
  EXPECT_GE(day[static_cast<std::size_t>(hourStart)].first, plotWidth - 180 / 24 * step - step);
  EXPECT_LE(day.back().first, plotWidth) << "the newest samples end within the plot";
  EXPECT_GE(day.back().first, plotWidth - step);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "performance_live_day")));
}

}  // namespace
