#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/pages/controls/syntax_edit_find_dialog.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/syntax_edit/syntax_edit.h"

class TextFileReader;
struct LogSearchState;

// A read-only viewer of log files far larger than an editor should hold: it keeps the file open
// and shows a sliding window of at most kWindowLines lines read at the current file position,
// with its own position bar (0 to 100, an estimate from the average line length of the first
// window) in place of the editor's scroll bar. Keys, the wheel and the bar move the window
// through the file; the editor holds only the rows of the window. A zero byte of a log shows as
// the NUL symbol. UI thread only.
class CXTPSyntaxEditCtrlEx : public ui::SyntaxEdit, private ILogViewSearch {
 public:
  static constexpr int kWindowLines = 60;
  static constexpr int kLineBufferSize = 1024;  // a longer line continues in the next row
  static constexpr int kPositionBarWidth = 20;
  static constexpr int kPositionBarId = 101;
  static constexpr int kWheelLines = 4;
  static constexpr int64_t kCopyLimit = 1048576;
  // Sent to the parent after the user moved through the file or released the left button.
  static constexpr uint32_t kViewMovedMessage = 0x800D;

  CXTPSyntaxEditCtrlEx();
  ~CXTPSyntaxEditCtrlEx() override;

  // Creates the editor, always without its own vertical scroll bar, and the position bar.
  virtual bool Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style = 0);

  // Closes any open file, opens `path` for shared reading and shows its first window.
  bool Open(const std::string& path);
  void Close();
  bool IsFileOpen() const;
  // Closes any open file and shows `text` from its top instead (empty: nothing at all), without
  // the position bar: a message in place of a log, or a small log read whole.
  void ShowText(std::string_view text);
  int64_t GetFileSize() const { return fileSize_; }

  // Puts the selection, or the whole file when nothing is selected, on the clipboard with CR LF
  // line ends. A whole file over kCopyLimit bytes is refused with "File is too large". Without a
  // file, the selection or the whole text shown; false when there is nothing to copy.
  bool CopyToClipboard();

  // Lets the user save a copy of the open file (".log" added to a name without it), asking
  // before an existing file is replaced; the path saved to, or "" when nothing was saved.
  // An empty suggestion offers the open file's own name.
  std::string SaveAs(const std::string& suggestedName);

  // The window that holds the byte at `offset` (0: the first window; the file size: the last).
  void GoTo(int64_t offset);
  void ScrollDown(bool force);
  void ScrollUp(bool force);
  void PageDown();
  void PageUp();
  int GetScrollPercent();
  int GetPositionBarPos() const { return positionBar_.GetPos(); }
  bool IsWindowAtFileStart() const { return windowAtFileStart_; }

  // Searches with the find dialog's settings: the loaded rows first, then the rest of the file
  // on a worker of the task manager; selects the hit (moved to row 5 where lines follow it). A
  // text found nowhere says "No Matches found"; a scan the busy task manager refuses says so.
  bool FindNext();
  void ResetLastMatch();
  void ShowFindDialog();
  CSyntaxEditFindDialog& findDialog() { return findDialog_; }
  // The scan state, which the file scan's worker fills; a new viewer takes the process's.
  void SetSearchState(LogSearchState* state) { searchState_ = state; }
  // The process's scan state for the viewers made from now on (the console's globals own it and
  // set it while they live); null for none.
  static void SetProcessSearchState(LogSearchState* state);

  bool OnKeyDown(uint32_t key, bool ctrl) override;
  bool OnMouseWheel(int notches) override;
  bool OnRightButtonDown(ui::Point client) override;
  void SetContextMenuEnabled(bool enabled) { contextMenuEnabled_ = enabled; }

  // The context menu's commands: both copy, the one shown depends on whether text is selected.
  static constexpr int kCopySelectedCommand = 33773;
  static constexpr int kCopyLogCommand = 33774;

 protected:
  void OnScroll(bool horizontal, int code, int position, ui::Window* control) override;
  void OnSize(int width, int height) override;
  // Re-applies the view after a move and tells the parent.
  void Refresh();

  // Moves the file back over `lines` line ends; the count of lines moved.
  int MoveBackLines(int lines);
  // From `from` back over `count` line ends (CR LF or a bare line feed): the position just after
  // the last one passed, or 0 when the file's start came first. `count` keeps what is left.
  int64_t WalkBackOverLineEnds(int64_t from, int& count);
  void MoveToLineStart();
  void LoadPage(int64_t offset);
  void CalcAverageLineLength();
  void UpdatePositionBar();
  bool FindInRows(const std::string& text, int startRow, int startColumn, bool matchCase, bool wholeWord,
                  bool downward);
  void ShowMatch();
  // False when the task manager was busy with another session.
  bool RunFileScan(const ui::FindSettings& settings, int64_t start);
  void ShowSearchMessage(const char* key);
  void FindNext(const ui::FindSettings& settings) override;
  void ResetSearch() override { ResetLastMatch(); }

  // Reads the next line of the file (without its line end) into `line`; false at the end.
  bool ReadLine(std::string& line);

  std::unique_ptr<TextFileReader> file_;
  std::string path_;
  int loadedRows_ = 0;
  int linesPastWindowStart_ = 1;
  int64_t estimatedLine_ = 0;
  int64_t fileSize_ = 0;
  bool windowAtFileStart_ = false;
  int averageLineLength_ = 1;
  ui::Slider positionBar_;
  CSyntaxEditFindDialog findDialog_;
  bool contextMenuEnabled_ = true;
  LogSearchState* searchState_ = nullptr;
  ui::TextPosition lastMatch_;
  std::string lastMatchText_;
};
