#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/pages/controls/list_view_ex.h"

// The main window's pane of the backup product's running jobs (pane 11000): one row per job of
// every connected backup server, with its machine, what it does ("Backup (Base)"), whether it
// repeats, the machine's size, its last run, last finish and next run (the latter two for a
// periodical job), its progress ("Waiting...", "Preparing..." or, while it runs, a bar of its
// percentage) and its server. It reads the
// model only: the job manager's refresh keeps the jobs current and posts the page refresh
// message, on which the pane reads them again, at most once in kMinRefreshMs of the current
// clock. A reading rewrites the rows in place, so the list keeps its scroll position, and the
// selected row stays with its job (server, agent and job id). UI thread.
class QuarlenActiveTasksPage : public CListViewEx {
 public:
  static constexpr int kPaneId = 11000;
  // WM_APP + 16, the message the job manager posts to the pages that show backup state.
  static constexpr uint32_t kPageRefreshMessage = 0x8000 + 16;
  static constexpr uint64_t kMinRefreshMs = 2000;

  bool Create(ui::Window* parent, const ui::Rect& rect);
  // Reads every connected server's jobs again.
  void Refresh();
  // Column captions and the rows' words in the current language.
  void Localize();

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  struct JobRow {
    std::string key;  // the job's server, agent and id
    std::array<std::string, 9> texts;
    int progress = -1;  // the bar of a running job, -1 for none
  };
  static std::vector<JobRow> ReadRows();
  void CreateColumns();

  bool refreshed_ = false;
  uint64_t lastRefreshMs_ = 0;
  std::vector<std::string> keys_;  // each row's JobRow::key, in row order
};
