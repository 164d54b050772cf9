/*
 * Shows a large text file through a sliding window of editor rows and moves that window by line,
 * by page or to a byte offset. Open and GoTo reset the line counters and let LoadPage fill the
 * rows; ScrollDown and ScrollUp then add a row at one edge and drop one at the other. The reader's
 * position and end-of-file state tell these methods where the next row comes from, so code that
 * borrows the reader has to put both back. Keys, the wheel and the position bar end in these
 * moves, after which the bar is set and the parent told.
 */
#include "console/pages/storage/syntax_edit_ctrl_ex.h"

#include <algorithm>

#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/text_file_reader.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/virtual_keys.h"

namespace {

// Copied into searchState_ when a viewer is constructed, so a later change does not reach viewers
// that already exist.
LogSearchState* processSearchState = nullptr;

// A zero byte (a log the system cut short in a crash holds runs of them) would end a row's text
// in the editor and hide the rest: it shows as the NUL symbol.
std::string WithNulSymbols(std::string_view bytes) {
  // A zero byte grows to three bytes here, so a row's length and columns can differ from the byte
  // counts in the file.
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\0') shown += "\xE2\x90\x80";
    else shown.push_back(c);
  }
  return shown;
}

}  // namespace

void CXTPSyntaxEditCtrlEx::SetProcessSearchState(LogSearchState* state) { processSearchState = state; }

CXTPSyntaxEditCtrlEx::CXTPSyntaxEditCtrlEx() : findDialog_(*this, *this), searchState_(processSearchState) {}

CXTPSyntaxEditCtrlEx::~CXTPSyntaxEditCtrlEx() {
  // The bar is a child of the editor window, so it and the dialog are destroyed first, while the
  // members are still alive.
  findDialog_.Destroy();
  positionBar_.Destroy();
  Destroy();
}

bool CXTPSyntaxEditCtrlEx::Create(ui::Window* parent, int id, const ui::Rect& rect, uint32_t style) {
  if (!ui::SyntaxEdit::Create(parent, id, "", rect, style)) return false;
  SetReadOnly(true);
  ShowVerticalScrollBar(false);
  const ui::Size client = GetClientSize();
  // The editor has to exist before its child. The bar takes the right edge: in a client area 400
  // wide it spans 380 to 400.
  if (!positionBar_.Create(this, kPositionBarId, "",
                           ui::Rect{client.width - kPositionBarWidth, 0, client.width, client.height},
                           ui::cs::kVertical)) {
    return false;
  }
  positionBar_.SetRange(0, 100);
  positionBar_.Show(true);
  return true;
}

void CXTPSyntaxEditCtrlEx::OnSize(int width, int height) {
  // The editor can be sized before Create has made the bar.
  if (positionBar_.IsCreated()) positionBar_.Move(ui::Rect{width - kPositionBarWidth, 0, width, height});
  ui::SyntaxEdit::OnSize(width, height);
}

bool CXTPSyntaxEditCtrlEx::Open(const std::string& path) {
  Close();
  // The reader becomes file_ only once it has opened. After a failure file_ stays null and the
  // viewer is empty, since Close has already run.
  auto file = std::make_unique<TextFileReader>();
  if (!file->Open(path)) return false;
  file_ = std::move(file);
  path_ = path;
  fileSize_ = file_->Size();
  file_->Seek(0);
  // LoadPage adds to these counters, so they start afresh here. linesPastWindowStart_ is one more
  // than the lines between the window's first row and the file position, hence 1.
  loadedRows_ = 0;
  linesPastWindowStart_ = 1;
  estimatedLine_ = 0;
  windowAtFileStart_ = false;
  LoadPage(0);
  // Needs the rows LoadPage has just added, and must come before the bar's update, which divides
  // by the average.
  CalcAverageLineLength();
  UpdatePositionBar();
  positionBar_.Show(true);
  SetFocus();
  return true;
}

void CXTPSyntaxEditCtrlEx::Close() {
  // The line counters keep their old values; Open sets them again before they are next used.
  RemoveAllRows();
  path_.clear();
  file_.reset();
  fileSize_ = 0;
}

bool CXTPSyntaxEditCtrlEx::IsFileOpen() const { return file_ != nullptr; }

void CXTPSyntaxEditCtrlEx::ShowText(std::string_view text) {
  // While file_ is null, ScrollDown, ScrollUp and GoTo return at once and OnKeyDown leaves the
  // keys to the editor.
  Close();
  SetText(WithNulSymbols(text));
  SetCaret({1, 1});
  SetTopRow(1);
  // A text is no window over a file: there is nothing to move through.
  positionBar_.Show(false);
}

bool CXTPSyntaxEditCtrlEx::ReadLine(std::string& line) {
  char buffer[kLineBufferSize];
  std::size_t length = 0;
  if (file_->ReadLine(buffer, sizeof buffer, &length) == nullptr) return false;
  line = WithNulSymbols(std::string_view(buffer, length));
  // The file's last line keeps its line feed; a row never holds one.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return true;
}

// Adds to the line counters instead of setting them, so the caller resets them first. The file
// position ends up behind the last row read, where ScrollDown reads on.
void CXTPSyntaxEditCtrlEx::LoadPage(int64_t offset) {
  file_->Seek(offset);
  RemoveAllRows();
  std::string line;
  for (int i = 0; i < kWindowLines && !file_->IsEof(); ++i) {
    if (!ReadLine(line)) {
      // A file that ends with a line end counts that end as one more line without a row.
      const int64_t position = file_->Tell();
      file_->Seek(-1, TextFileReader::Origin::kEnd);
      if (file_->GetChar() == '\n') {
        // If the read fails after two rows, loadedRows_ goes from 2 to 3 and linesPastWindowStart_
        // from 3 to 4, while the editor holds two rows.
        ++loadedRows_;
        ++linesPastWindowStart_;
        ++estimatedLine_;
      }
      file_->Seek(position);
      file_->GetChar();  // the end of the file is where the page stopped
      break;
    }
    AppendRow(line);
    ++loadedRows_;
    ++linesPastWindowStart_;
    ++estimatedLine_;
    // Set whatever the offset was; GoTo clears it afterwards when the window starts further into
    // the file.
    windowAtFileStart_ = true;
  }
  SetCaret({1, 1});
}

int CXTPSyntaxEditCtrlEx::MoveBackLines(int lines) {
  if (!file_) return 0;
  if (file_->IsEof()) file_->Seek(0, TextFileReader::Origin::kEnd);
  int left = lines;
  file_->Seek(WalkBackOverLineEnds(file_->Tell(), left));
  // Less than `lines` when the file's start came first.
  return lines - left;
}

// Tests the bytes before `from`, not the one at it. In "a\r\nb\n" from 5, a count of 1 gives 5
// again, a count of 2 gives 3, the start of "b", and a count of 3 gives 0 with 1 left. Reaching
// the line above therefore takes one line end more than the lines passed.
int64_t CXTPSyntaxEditCtrlEx::WalkBackOverLineEnds(int64_t from, int& count) {
  int64_t p = from;
  int64_t afterLastFeed = 0;
  while (p >= 1 && count >= 1) {
    --p;
    if (file_->ByteAt(p) != '\n') continue;
    --count;
    afterLastFeed = p + 1;
    if (p > 0 && file_->ByteAt(p - 1) == '\r') --p;  // the CR of a CR LF
  }
  return count == 0 ? afterLastFeed : 0;
}

void CXTPSyntaxEditCtrlEx::MoveToLineStart() {
  // No byte stands at the end of the file, so the search starts from the last one; an empty file
  // stays at 0.
  if (file_->IsEof() || file_->Tell() >= fileSize_) file_->Seek(std::max<int64_t>(fileSize_ - 1, 0));
  // Byte by byte through the reader's buffer: a line may be many megabytes long.
  for (int64_t p = file_->Tell(); p >= 1; --p) {
    // The byte at the position itself is tested too, so a position on a line end moves to the line
    // after it: in "ab\r\ncd" the offsets 2, 3 and 5 all give 4.
    const int byte = file_->ByteAt(p);
    if (byte == '\n') return void(file_->Seek(p + 1));
    if (byte == '\r' && file_->ByteAt(p + 1) == '\n') return void(file_->Seek(p + 2));
  }
  file_->Seek(0);
}

void CXTPSyntaxEditCtrlEx::GoTo(int64_t offset) {
  if (!file_) return;
  int64_t windowStart = 0;
  if (offset <= 0) {
    file_->Seek(0);
  } else if (offset >= fileSize_) {
    file_->Seek(0, TextFileReader::Origin::kEnd);
    MoveBackLines(kWindowLines);
    windowStart = file_->Tell();
  } else {
    file_->Seek(offset);
    MoveToLineStart();
    windowStart = file_->Tell();
    std::string line;
    // A trial read: if fewer than kWindowLines rows follow, the window is taken from the end of
    // the file instead, so that it is as full as the file allows.
    int read = 0;
    while (read < kWindowLines && ReadLine(line)) ++read;
    if (read == kWindowLines) {
      file_->Seek(windowStart);
    } else {
      file_->Seek(0, TextFileReader::Origin::kEnd);
      MoveBackLines(kWindowLines);
      windowStart = file_->Tell();
    }
  }
  // Worked out before loading, because LoadPage adds the rows it reads: at byte 8000 with an
  // average of 80 this is 100, and 160 after a full page.
  estimatedLine_ = file_->Tell() / averageLineLength_;
  loadedRows_ = 0;
  linesPastWindowStart_ = 1;
  LoadPage(file_->Tell());
  if (windowStart > 0) windowAtFileStart_ = false;
  // A jump to the end leaves the caret in the last row. For an empty file offset and size are both
  // 0, which takes the other branch.
  if (offset >= fileSize_ && offset > 0) SetCaret({GetRowCount(), 1});
  else SetCaret({1, 1});
}

// Slides the window by one row when forced or when the caret is on the last visible row; otherwise
// the caret moves within the rows already loaded.
void CXTPSyntaxEditCtrlEx::ScrollDown(bool force) {
  if (!file_) return;
  const ui::TextPosition caret = GetCaret();
  const int lastVisibleRow = GetTopRow() + GetVisibleRowCount() - 1;
  if ((caret.row >= lastVisibleRow && !file_->IsEof()) || force) {
    // ScrollUp leaves the file just behind row 1 with the counter at 2, so for 60 rows 59 line
    // feeds are skipped to bring it to 61, behind the window. Right after a full LoadPage it is 61
    // already.
    while (!file_->IsEof() && linesPastWindowStart_ != loadedRows_ + 1) {
      if (file_->GetChar() == '\n') ++linesPastWindowStart_;
    }
    std::string line;
    if (ReadLine(line)) {
      AppendRow(line);
      ++estimatedLine_;
      // One row comes in and one goes out, so neither loadedRows_ nor linesPastWindowStart_
      // changes.
      if (loadedRows_ >= kWindowLines) {
        RemoveRow(1);
        windowAtFileStart_ = false;
      }
      // After a slide the same row number shows the next line, so the caret has moved on by one
      // line of the file.
      SetCaret(caret);
    }
    return;
  }
  // With 60 rows and 20 visible, the top row goes from 40 to 41 and stops there, as rows 41 to 60
  // then fill the view.
  if (file_->IsEof() && GetRowCount() >= GetTopRow() + GetVisibleRowCount()) SetTopRow(GetTopRow() + 1);
  SetCaret({caret.row + 1, caret.column});
}

void CXTPSyntaxEditCtrlEx::ScrollUp(bool force) {
  if (!file_) return;
  if (!force) {
    const ui::TextPosition caret = GetCaret();
    SetCaret({std::max(1, caret.row - 1), caret.column});
  }
  const ui::TextPosition caret = GetCaret();
  const int visibleRow = caret.row - GetTopRow() + 1;
  // Unforced, the file is read only when the caret is within the first two visible rows.
  if (visibleRow > 2 && !force) return;
  if (file_->IsEof()) {
    file_->Seek(0, TextFileReader::Origin::kEnd);
    // The last line counted has no line end behind it: 60 lines up to the end of the file have 59
    // line ends between them, so there is one less to walk back over.
    --linesPastWindowStart_;
  }
  if (windowAtFileStart_) return;
  // Back over the window's lines and the line end before it, to the start of the line above.
  int feeds = linesPastWindowStart_ + 1;
  // With 60 rows and the counter at 61, feeds is 62: the window's 60 line ends, the one before its
  // first row and the one before the line above.
  const int64_t p = WalkBackOverLineEnds(file_->Tell(), feeds);
  windowAtFileStart_ = p == 0;
  if (windowAtFileStart_) estimatedLine_ = 1;
  file_->Seek(p);
  std::string line;
  ReadLine(line);
  const int top = GetTopRow();
  InsertRow(1, line);
  --estimatedLine_;
  // The file now stands just behind the new first row; ScrollDown relies on this count to catch
  // up.
  linesPastWindowStart_ = 2;
  // Dropping the bottom row keeps the window's size. Top row and caret then get their old numbers
  // back, which now show text one line earlier.
  RemoveRow(GetRowCount());
  SetTopRow(top);
  SetCaret(caret);
}

void CXTPSyntaxEditCtrlEx::PageDown() {
  for (int i = GetVisibleRowCount(); i > 0; --i) ScrollDown(false);
}

void CXTPSyntaxEditCtrlEx::PageUp() {
  for (int i = GetVisibleRowCount(); i > 0; --i) ScrollUp(false);
}

int CXTPSyntaxEditCtrlEx::GetScrollPercent() {
  if (!file_) return 0;
  // ScrollUp can lower the estimate below zero. It is then renewed from the byte position, and
  // this call answers 0.
  if (estimatedLine_ < 0) {
    estimatedLine_ = file_->Tell() / averageLineLength_;
    return 0;
  }
  if (file_->IsEof()) return 100;
  // An empty file, or one shorter than a line of average length, has no lines to divide by.
  const int64_t lines = fileSize_ / averageLineLength_;
  if (lines <= 0) return 0;
  // 80000 bytes at an average of 80 make 1000 lines, so an estimated line of 250 gives 25. The cap
  // is needed because the estimate can exceed that line count.
  return std::min(100, static_cast<int>(static_cast<double>(estimatedLine_) / static_cast<double>(lines) * 100.0));
}

void CXTPSyntaxEditCtrlEx::CalcAverageLineLength() {
  // Row texts hold no line ends: 60 rows with 4799 bytes give 4800 / 60 = 80. The result is at
  // least 1 because others divide by it.
  int64_t characters = 1;
  const int rows = GetRowCount();
  for (int row = 1; row <= rows; ++row) characters += static_cast<int64_t>(GetRowText(row).size());
  averageLineLength_ = static_cast<int>(std::max<int64_t>(1, characters / std::max(1, rows)));
}

void CXTPSyntaxEditCtrlEx::UpdatePositionBar() { positionBar_.SetPos(GetScrollPercent()); }

void CXTPSyntaxEditCtrlEx::Refresh() {
  if (ui::Window* owner = parent()) owner->Send(kViewMovedMessage, 0, 0);
}

bool CXTPSyntaxEditCtrlEx::OnKeyDown(uint32_t key, bool ctrl) {
  if (!file_) return false;
  bool handled = true;
  bool refresh = true;
  switch (key) {
    case ui::vk::kPageUp: ctrl ? GoTo(0) : PageUp(); break;
    case ui::vk::kPageDown: ctrl ? GoTo(fileSize_) : PageDown(); break;
    case ui::vk::kEnd: if (ctrl) GoTo(fileSize_); break;
    case ui::vk::kHome: if (ctrl) GoTo(0); break;
    case ui::vk::kUp: ScrollUp(false); break;
    case ui::vk::kDown: ScrollDown(false); break;
    case ui::vk::kLeft:
      if (GetCaret() == ui::TextPosition{GetTopRow(), 1}) ScrollUp(false);
      else handled = false;
      break;
    case ui::vk::kRight: {
      const ui::TextPosition caret = GetCaret();
      const bool pastText = caret.column > static_cast<int>(GetRowText(caret.row).size());
      // A row of 5 bytes is passed at column 6. When ScrollDown slides the window, the same row
      // number holds the next line, and the caret goes to its start.
      if (pastText && caret.row == GetTopRow() + GetVisibleRowCount() - 1) {
        ScrollDown(false);
        SetCaret({caret.row, 1});
      } else {
        handled = false;
      }
      break;
    }
    case 'C': refresh = false; if (ctrl) CopyToClipboard(); break;
    case 'F': refresh = false; if (ctrl) ShowFindDialog(); break;
    default: refresh = false; handled = false; break;
  }
  if (handled) {
    UpdatePositionBar();
    if (refresh) Refresh();
  }
  return handled;
}

bool CXTPSyntaxEditCtrlEx::OnMouseWheel(int notches) {
  if (!file_) return true;
  for (int i = 0; i < kWheelLines * std::abs(notches); ++i) {
    // Forced while the file has more in that direction, so the window moves wherever the caret is;
    // at either end the steps become ordinary caret moves.
    if (notches < 0) ScrollDown(!file_->IsEof());
    else ScrollUp(!windowAtFileStart_);
  }
  UpdatePositionBar();
  Refresh();
  return true;
}

void CXTPSyntaxEditCtrlEx::OnScroll(bool horizontal, int code, int position, ui::Window* control) {
  if (horizontal || control != &positionBar_ || !file_) return ui::SyntaxEdit::OnScroll(horizontal, code, position, control);
  int shown = -1;
  switch (code) {
    case ui::scroll::kLineUp: ScrollUp(!windowAtFileStart_); break;
    case ui::scroll::kLineDown: ScrollDown(!file_->IsEof()); break;
    case ui::scroll::kPageUp: PageUp(); break;
    case ui::scroll::kPageDown: PageDown(); break;
    case ui::scroll::kThumbTrack:
      // Position 50 in a file of 200000 bytes goes to offset 100000.
      GoTo(static_cast<int64_t>(position / 100.0 * static_cast<double>(fileSize_)));
      shown = position;
      break;
    default: return;
  }
  // While the thumb is dragged the bar keeps the dragged position, which the line estimate might
  // not match.
  positionBar_.SetPos(shown >= 0 ? shown : GetScrollPercent());
  Refresh();
}

bool CXTPSyntaxEditCtrlEx::OnRightButtonDown(ui::Point client) {
  ui::Menu menu;
  if (HasSelection()) menu.AppendCommand(kCopySelectedCommand, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_COPY_SELECTED");
  else menu.AppendCommand(kCopyLogCommand, "IDS_CONSOLE_PAGE_HOST_LOG_BUTTON_COPY_LOG");
  GetLocalizationManager().LocalizeMenu(&menu);
  // The chosen command's id is not looked at: CopyToClipboard checks the selection itself, as the
  // menu did.
  if (contextMenuEnabled_ && ui::PopupMenu(menu, this).Track(ClientToScreen(client)) != 0) CopyToClipboard();
  return true;
}

bool CXTPSyntaxEditCtrlEx::CopyToClipboard() {
  if (!file_) {
    // A text shown whole (a small log read into the editor) is all in the rows.
    const std::string shown = HasSelection() ? GetSelectedText() : GetText();
    if (shown.empty()) return false;
    ui::SetClipboardText(shown);
    return true;
  }
  // The log may have grown since it was opened: the limit holds for what would be read now.
  const int64_t size = file_->Size();
  if (size == 0) return false;
  std::string text;
  if (HasSelection()) {
    text = GetSelectedText();
  } else {
    if (size > kCopyLimit) {
      const LocalizationManager& texts = GetLocalizationManager();
      GetNotificationManager().ShowError(texts.GetText("IDS_APP_TITLE"), texts.GetText("IDS_CONSOLE_PAGE_HOST_LOG_FILE_TO_LARGE"),
                                         this);
      return false;
    }
    const int64_t position = file_->Tell();
    const bool atEnd = file_->IsEof();
    file_->Seek(0);
    text.reserve(static_cast<size_t>(size));
    // Ends at the size measured above, so bytes appended during the copy are left out.
    while (file_->Tell() < size) {
      const int c = file_->GetChar();
      if (c < 0) break;
      if (c == '\n') text.push_back('\r');
      text.push_back(static_cast<char>(c));
    }
    // Scrolling reads on from here, so the position is put back; at the end one more read restores
    // the end-of-file state as well.
    file_->Seek(position);
    if (atEnd) file_->GetChar();
  }
  ui::SetClipboardText(text);
  return true;
}
