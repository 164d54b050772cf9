// Populating and sorting a report control of 10,000 records (1,000 parents with 9 children
// each, all expanded) in a real window under the offscreen platform. Prints one line per step.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/option_reader.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock doesn't jump when the system time is set, so it suits measuring durations.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The size is stored as text to show and as a number to sort by, because as text "9" would come
// after "10".
std::unique_ptr<ui::ReportRecord> MakeRecord(const std::string& name, int size) {
  auto record = std::make_unique<ui::ReportRecord>();
  record->AddItem(name);
  record->AddItem(std::to_string(size)).sort_number = size;
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_ui_report");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  // The 0 keeps a platform the caller has already chosen. Qt reads the variable when the
  // application is created, so this has to come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::testing::TestApplication();
  ui::Window parent;
  parent.Create(nullptr, 0, "BenchParent", "bench", ui::Rect::FromSize(0, 0, 800, 600), ui::style::kVisible);
  ui::ReportControl report;
  ui::ReportColumn name;
  name.caption = "Name";
  name.width = 300;
  name.tree_column = true;
  report.AddColumn(name);
  ui::ReportColumn size;
  size.item_index = 1;
  size.caption = "Size";
  report.AddColumn(size);
  report.Create(&parent, 1, "", ui::Rect::FromSize(0, 0, 800, 600));

  const Clock::time_point fill_start = Clock::now();
  // The records are added between BeginUpdate and EndUpdate, and the time is read after EndUpdate,
  // so whatever work it does is counted.
  report.BeginUpdate();
  unsigned seed = 12345;
  for (int p = 0; p < 1000; ++p) {
    // Unsigned arithmetic wraps by definition, so each run gets the same sizes, from 0 to 99999.
    seed = seed * 1103515245u + 12345u;
    ui::ReportRecord* record = report.AddRecord(MakeRecord("server " + std::to_string(p), static_cast<int>(seed % 100000)));
    // Expanded parents show their children, which makes 1000 + 9000 = 10,000 rows.
    record->SetExpanded(true);
    for (int c = 0; c < 9; ++c) {
      seed = seed * 1103515245u + 12345u;
      record->AddChild(MakeRecord("device " + std::to_string(p) + "." + std::to_string(c), static_cast<int>(seed % 100000)));
    }
  }
  report.Populate();
  report.EndUpdate();
  std::printf("populate 10000 rows: %.1f ms (%d rows shown)\n", MillisecondsSince(fill_start), report.GetRowCount());

  for (const bool ascending : {true, false}) {
    const Clock::time_point sort_start = Clock::now();
    // Column 1 is the size. The descending sort starts from the rows the ascending one has just
    // ordered, not from the order of insertion.
    report.SetSortOrder({{1, ascending}});
    std::printf("sort 10000 rows by size %s: %.1f ms\n", ascending ? "ascending" : "descending", MillisecondsSince(sort_start));
  }
  const Clock::time_point text_start = Clock::now();
  report.SetSortOrder({{0, true}});
  std::printf("sort 10000 rows by name: %.1f ms\n", MillisecondsSince(text_start));
  return 0;
}
