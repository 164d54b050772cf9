/*
 * Looks for a text in the loaded rows first and then in the file. FindNext starts at the caret or
 * the last match and tries FindInRows; failing that, RunFileScan runs ScanFile as a session's
 * task, and the result comes back through the LogSearchState the viewer points to. ShowMatch then
 * moves the window to the hit and selects it. The scan works on the viewer's own reader, so
 * FindNext notes its position beforehand and puts it back when nothing is found.
 */
#include <algorithm>
#include <utility>

#include "console/controller/task_manager.h"
#include "console/model/configuration_manager.h"
#include "console/pages/storage/log_text_search.h"
#include "console/pages/storage/syntax_edit_ctrl_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_history.h"
#include "console/services/text_file_reader.h"
#include "console/shell/log_search_state.h"
#include "foundation/delegates/stream_search_delegate.h"
#include "platform/ui/app/wait_cursor.h"

namespace {

// The state the scan's worker fills: set by the UI thread just before the session runs and read
// after RunSession has returned, which is only once the worker has finished.
LogSearchState* scanState = nullptr;

void ScanFile(std::string text, uint32_t positionLow, uint32_t positionHigh, uint32_t matchCase, uint32_t wholeWord,
              uint32_t downward) {
  if (scanState == nullptr) return;
  // The 64-bit offset arrives as two halves: high 1 and low 0 make 4294967296.
  const auto start = static_cast<int64_t>((static_cast<uint64_t>(positionHigh) << 32) | positionLow);
  StreamSearch(*scanState, text, start, matchCase != 0, wholeWord != 0, downward != 0);
}

constexpr int kTabWidth = 4;

std::string TabsAsSpaces(const std::string& row) {
  std::string out;
  for (char c : row) {
    // A tab becomes four spaces wherever it stands, without aligning to tab stops; RowColumn has
    // to count the same way.
    if (c == '\t') out.append(kTabWidth, ' ');
    else out.push_back(c);
  }
  return out;
}

// The editor's column in `row` (it counts bytes) of what TabsAsSpaces(row) holds at `expanded`;
// a place inside a tab's spaces counts as after the tab.
int RowColumn(const std::string& row, int expanded) {
  // For a tab followed by "ab", expanded column 5 gives 2, column 3 inside the tab also gives 2,
  // and a column past the end gives 4.
  int width = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (width >= expanded - 1) return static_cast<int>(i) + 1;
    width += row[i] == '\t' ? kTabWidth : 1;
  }
  return static_cast<int>(row.size()) + 1;
}

// The hit SearchInLine found at `expanded` in the tab-expanded `row`, as the editor's first and
// last-but-one columns of the row's own bytes.
std::pair<int, int> HitColumns(const std::string& row, int expanded, const std::string& text) {
  // "ab" found at 5 in that row gives 2 and 4; the second column is the one just after the hit.
  return {RowColumn(row, expanded), RowColumn(row, expanded + static_cast<int>(text.size()))};
}

}  // namespace

void CXTPSyntaxEditCtrlEx::ResetLastMatch() {
  // FindNext refuses an empty search text, so a cleared one differs from whatever is searched next
  // and makes that search start at the caret.
  lastMatchText_.clear();
  lastMatch_ = {1, 1};
}

void CXTPSyntaxEditCtrlEx::ShowFindDialog() {
  if (!findDialog_.IsCreated() && !findDialog_.Create()) return;
  findDialog_.ShowDialog();
}

// The settings passed in are not used; FindNext() reads them from the dialog.
void CXTPSyntaxEditCtrlEx::FindNext(const ui::FindSettings&) { FindNext(); }

bool CXTPSyntaxEditCtrlEx::FindInRows(const std::string& text, int startRow, int startColumn, bool matchCase,
                                      bool wholeWord, bool downward) {
  const int rows = GetRowCount();
  int hitRow = 0;
  int hitColumn = 0;
  int length = 0;
  for (int row = startRow; row >= 1 && row <= rows; row += downward ? 1 : -1) {
    const std::string whole = GetRowText(row);
    int from = 1;
    std::string searched = whole;
    if (row == startRow) {
      // The first row is cut at startColumn: downward the part from there is searched, upward the
      // part before it, so the last match is not hit again.
      const auto cut = static_cast<std::size_t>(std::max(0, startColumn - 1));
      if (downward) {
        from = startColumn;
        searched = cut < whole.size() ? whole.substr(cut) : std::string();
      } else {
        searched = whole.substr(0, std::min(cut, whole.size()));
      }
    }
    const int k = SearchInLine(TabsAsSpaces(searched), text, matchCase, wholeWord, downward);
    if (k > 0) {
      const auto [first, end] = HitColumns(searched, k, text);
      hitRow = row;
      // With a startColumn of 6, a hit at column 3 of the cut text is at column 8 of the whole
      // row.
      hitColumn = from - 1 + first;
      length = end - first;
      break;
    }
  }
  if (hitRow == 0) {
    ResetLastMatch();
    return false;
  }
  SetCaret({1, 1});
  // A hit in row 12 takes seven steps, and a forced slide moves it up by one, ending in row 5. A
  // step that leaves the file at its end does not change the hit's row number.
  for (int i = hitRow - 5; i > 0; --i) {
    ScrollDown(!file_->IsEof());
    if (!file_->IsEof()) --hitRow;
  }
  Select({hitRow, hitColumn}, {hitRow, hitColumn + length});
  lastMatchText_ = text;
  // The next search goes on behind the hit when searching down and before it when searching up.
  lastMatch_ = {hitRow, downward ? hitColumn + length : hitColumn};
  return true;
}

void CXTPSyntaxEditCtrlEx::ShowMatch() {
  Refresh();
  RemoveAllRows();
  file_->Seek(searchState_->foundOffset);
  // The first line end passed is the one before the hit's own line, so five lead to the start of
  // the fourth line above and the hit comes to row 5.
  MoveBackLines(5);
  MoveToLineStart();
  const int64_t lineStart = file_->Tell();
  std::string line;
  int read = 0;
  while (read < kWindowLines && ReadLine(line)) ++read;
  // With fewer than kWindowLines rows left, the last window is shown, and the hit sits lower in
  // it.
  GoTo(read == kWindowLines ? lineStart : fileSize_);
  // The hit lies in the new window: the rows' own search selects it.
  const ui::FindSettings settings = findDialog_.GetSettings();
  const std::string& text = searchState_->foundText;
  const int rows = GetRowCount();
  for (int i = 0; i < rows; ++i) {
    // Rows are taken in the search's direction, from the last one up when searching upward.
    const int row = settings.downward ? 1 + i : rows - i;
    const std::string rowText = GetRowText(row);
    const int k = SearchInLine(TabsAsSpaces(rowText), text, settings.match_case, settings.whole_word,
                               settings.downward);
    if (k < 0) continue;
    const auto [first, end] = HitColumns(rowText, k, text);
    Select({row, first}, {row, end});
    lastMatchText_ = text;
    lastMatch_ = {row, settings.downward ? end : first};
    return;
  }
}

bool CXTPSyntaxEditCtrlEx::RunFileScan(const ui::FindSettings& settings, int64_t start) {
  LogSearchState& state = *searchState_;
  state.file = file_.get();
  // -1 stands for no hit, and remains if the session is refused.
  state.foundOffset = -1;
  state.foundText.clear();
  scanState = &state;
  TaskManager& tasks = GetTaskManager();
  const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
  session->AddTask(SharedPtr<Delegates::DelegateBase>(new Delegates::Console::StreamSearchDelegate(
      &ScanFile, settings.text, start, settings.match_case, settings.whole_word, settings.downward)));
  session->SetShowProgress(false);
  const bool ran = tasks.RunSession(session, false, this);
  // The reader and the state are lent for the session only, so both pointers are cleared once it
  // returns.
  scanState = nullptr;
  state.file = nullptr;
  return ran;
}

void CXTPSyntaxEditCtrlEx::ShowSearchMessage(const char* key) {
  GetNotificationManager().ShowInformation(findDialog_.GetText(), GetLocalizationManager().GetText(key),
                                           findDialog_.IsCreated() ? static_cast<ui::Window*>(&findDialog_) : this);
}

bool CXTPSyntaxEditCtrlEx::FindNext() {
  if (!file_ || searchState_ == nullptr) return false;
  const ui::WaitCursor wait;
  const ui::FindSettings settings = findDialog_.GetSettings();
  if (settings.text.empty()) return false;
  if (settings.text != lastMatchText_) {
    // For a new text the last match means nothing, so the search starts at the caret.
    lastMatchText_.clear();
    lastMatch_ = GetCaret();
  }
  bool found = FindInRows(settings.text, lastMatch_.row, lastMatch_.column, settings.match_case, settings.whole_word,
                          settings.downward);
  if (!found) {
    const int64_t position = file_->Tell();
    const bool atEnd = file_->IsEof();
    // With 60 rows and the counter at 61, this leads back to the window's first row, so the upward
    // scan begins where the rows end. Downward it begins at the current file position.
    if (!settings.downward) MoveBackLines(linesPastWindowStart_);
    if (!RunFileScan(settings, file_->Tell())) {
      file_->Seek(position);
      if (atEnd) file_->GetChar();
      ShowSearchMessage("IDS_CONSOLE_PAGE_HOST_LOG_SEARCH_BUSY");
      return false;
    }
    if (searchState_->foundOffset < 0) {
      // ScrollDown and ScrollUp depend on the position and the end-of-file state, which the scan
      // may have changed.
      file_->Seek(position);
      if (atEnd) file_->GetChar();
    } else {
      ShowMatch();
      found = true;
    }
  }
  if (!found) {
    ShowSearchMessage("IDS_CONSOLE_PAGE_HOST_LOG_NO_MATCHES_FOUND");
    Refresh();
    return false;
  }
  // Reached only after a hit, so texts that were not found stay out of the history; the dialog's
  // list is refilled once the value is in.
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue(CSyntaxEditFindDialog::kHistoryName, settings.text);
  findDialog_.FillHistory();
  UpdatePositionBar();
  return true;
}
