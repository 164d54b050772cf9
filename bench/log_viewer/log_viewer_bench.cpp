// Opens a generated 1 GiB log (CR LF lines) in the log viewer in a real window under the
// offscreen platform, moves to its end, back to its start, to its middle and to the end again,
// and prints the time of each move and the resident memory afterwards: the memory should stay
// flat, whatever the file's size, because the viewer holds one window of lines.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "platform/os/option_reader.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/virtual_keys.h"
#include "tests/support/temporary_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long ResidentKilobytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * 4;
}

bool WriteLog(const std::string& path, long long bytes) {
  std::string block;
  for (int i = 0; block.size() < (1u << 20); ++i) {
    block += "2024-01-01 00:00:00.000 service[1234] event " + std::to_string(i) + " on device 7 done\r\n";
  }
  std::ofstream out(path, std::ios::binary);
  for (long long written = 0; written < bytes && out; written += static_cast<long long>(block.size())) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return static_cast<bool>(out);
}

void Step(const char* what, CXTPSyntaxEditCtrlEx& viewer, const std::function<void()>& move) {
  const Clock::time_point start = Clock::now();
  move();
  std::printf("%-24s %9.2f ms  rows %3d  bar %3d %%  resident %7ld KiB\n", what, MillisecondsSince(start),
              viewer.GetRowCount(), viewer.GetPositionBarPos(), ResidentKilobytes());
}

}  // namespace

int main(int argc, char** argv) {
  // No options: the figures come from fixed sizes.
  os::OptionReader reader("bench_log_viewer");
  if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::testing::TestApplication();
  test_support::TemporaryFolder folder("log-viewer-bench");
  const std::string path = folder.Path("huge.log");
  if (!WriteLog(path, 1LL << 30)) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }
  ui::Window parent;
  parent.Create(nullptr, 0, "BenchParent", "bench", ui::Rect::FromSize(0, 0, 800, 600), ui::style::kVisible);
  CXTPSyntaxEditCtrlEx viewer;
  viewer.Create(&parent, 2023, ui::Rect::FromSize(0, 0, 800, 600));
  std::printf("before open                            resident %7ld KiB\n", ResidentKilobytes());
  bool opened = false;
  Step("open", viewer, [&] { opened = viewer.Open(path); });
  if (!opened) return 1;
  Step("Ctrl+End", viewer, [&] { viewer.OnKeyDown(ui::vk::kEnd, true); });
  Step("Ctrl+Home", viewer, [&] { viewer.OnKeyDown(ui::vk::kHome, true); });
  Step("position bar to 50 %", viewer, [&] {
    const ui::Window* bar = viewer.GetDlgItem(CXTPSyntaxEditCtrlEx::kPositionBarId);
    viewer.WindowProc(ui::msg::kVScroll, ui::MakeParam(ui::scroll::kThumbTrack, 50), static_cast<intptr_t>(bar->handle()));
  });
  Step("Ctrl+End again", viewer, [&] { viewer.OnKeyDown(ui::vk::kEnd, true); });
  Step("Page Up x 100", viewer, [&] {
    for (int i = 0; i < 100; ++i) viewer.OnKeyDown(ui::vk::kPageUp, false);
  });
  // A log of one line (a binary file, CR-only line ends): the window's line start lies far back.
  const std::string oneLine = folder.Path("one_line.log");
  std::ofstream(oneLine, std::ios::binary) << std::string(64 << 20, 'x');
  if (!viewer.Open(oneLine)) return 1;
  Step("one 64 MiB line: bar 50 %", viewer, [&] {
    const ui::Window* bar = viewer.GetDlgItem(CXTPSyntaxEditCtrlEx::kPositionBarId);
    viewer.WindowProc(ui::msg::kVScroll, ui::MakeParam(ui::scroll::kThumbTrack, 50), static_cast<intptr_t>(bar->handle()));
  });
  viewer.Destroy();
  parent.Destroy();
  return 0;
}
