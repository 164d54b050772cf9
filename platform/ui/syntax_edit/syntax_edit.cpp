/*
 * Presents a QScintilla editor as a control whose rows and columns count from 1, converting to the
 * widget's zero-based lines and indexes at each call. Key, wheel and right-button events are
 * offered to the control's virtual handlers before the editor sees them. Changes to text, caret
 * and selection made by the program go through Changing, which lifts read-only mode, pauses undo
 * and silences the notifications. Without a widget the getters return neutral values and Changing
 * does nothing.
 */
#include "platform/ui/syntax_edit/syntax_edit.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The editor's widget; `programmatic` marks the control's own changes, which notify nobody.
class EditorWidget : public QsciScintilla {
 public:
  EditorWidget(QWidget* parent, SyntaxEdit& owner) : QsciScintilla(parent), owner_(owner) {}
  bool programmatic = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // A handled key stops here: the base class is not called, so the editor neither types nor
    // moves the caret.
    if (owner_.OnKeyDown(native::VirtualKeyOf(*event), (event->modifiers() & Qt::ControlModifier) != 0)) return;
    QsciScintilla::keyPressEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      // The press arrives in viewport coordinates, while the handler expects those of the whole
      // editor widget.
      const QPoint client = viewport()->mapTo(this, event->position().toPoint());
      rightPressHandled_ = owner_.OnRightButtonDown({client.x(), client.y()});
      if (rightPressHandled_) return;
    }
    QsciScintilla::mousePressEvent(event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // A right press is followed by a separate context menu event, so the answer to the press is
    // remembered for it. A menu asked for by keyboard has another reason and still opens.
    if (event->reason() == QContextMenuEvent::Mouse && rightPressHandled_) {
      event->accept();
      return;
    }
    QsciScintilla::contextMenuEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    // Qt reports 120 units for one wheel notch: 240 gives 2 and -120 gives -1. A fine touchpad
    // step such as 40 gives 0 and is left to the editor's own scrolling.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0 && owner_.OnMouseWheel(notches)) {
      event->accept();
      return;
    }
    QsciScintilla::wheelEvent(event);
  }

 private:
  SyntaxEdit& owner_;
  bool rightPressHandled_ = false;
};

// The cast holds because CreateWidget makes an EditorWidget; a null widget stays null.
EditorWidget* Editor(const SyntaxEdit& edit) { return static_cast<EditorWidget*>(native::WidgetOf(edit)); }

std::string WithoutLineEnd(QString line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line.toStdString();
}
}  // namespace

SyntaxEdit::~SyntaxEdit() { Destroy(); }

QWidget* SyntaxEdit::CreateWidget(QWidget* parent, std::string_view text, uint32_t) {
  auto* editor = new EditorWidget(parent, *this);
  editor->setUtf8(true);
  editor->setEolMode(QsciScintilla::EolUnix);
  editor->setMarginWidth(1, 0);
  editor->setFont(QFont(QStringLiteral("Monospace"), 9));
  editor->setText(ToQt(text));
  // Loading the text counts as an edit, so the history is emptied to keep the user's first undo
  // from wiping it. The signals are connected only afterwards, so the initial text notifies
  // nobody.
  editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  QObject::connect(editor, &QsciScintilla::cursorPositionChanged, native::CallbackContext(*this), [this, editor] {
    if (!editor->programmatic) NotifyCommand(kSelectionChanged);
  });
  QObject::connect(editor, &QsciScintilla::selectionChanged, native::CallbackContext(*this), [this, editor] {
    if (!editor->programmatic) NotifyCommand(kSelectionChanged);
  });
  return editor;
}

// Runs one program change with read-only lifted, undo collection off and notifications muted, then
// puts the former read-only state back. Calls must not be nested: the inner one would turn undo
// and notifications on again before the outer change had finished.
template <typename F>
void SyntaxEdit::Changing(F change) {
  EditorWidget* editor = Editor(*this);
  if (editor == nullptr) return;
  const bool read_only = editor->isReadOnly();
  editor->programmatic = true;
  // Scintilla ignores edits to a read-only document, including those made by the program.
  editor->setReadOnly(false);
  editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
  change(*editor);
  editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
  editor->setReadOnly(read_only);
  editor->programmatic = false;
}

void SyntaxEdit::SetReadOnly(bool read_only) {
  if (EditorWidget* editor = Editor(*this)) editor->setReadOnly(read_only);
}

bool SyntaxEdit::IsReadOnly() const { return Editor(*this) != nullptr && Editor(*this)->isReadOnly(); }

void SyntaxEdit::ShowVerticalScrollBar(bool show) {
  if (EditorWidget* editor = Editor(*this)) editor->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, show ? 1UL : 0UL);
}

void SyntaxEdit::ShowHorizontalScrollBar(bool show) {
  EditorWidget* editor = Editor(*this);
  if (editor == nullptr) return;
  editor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, show ? 1UL : 0UL);
  if (!show) return;
  // From the narrowest width up, following the rows as they are shown.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
  // Tracking only widens the scroll range, so it has to start from a small width; a larger one
  // would leave empty room to the right of short rows.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
}

bool SyntaxEdit::IsHorizontalScrollBarVisible() const {
  const EditorWidget* editor = Editor(*this);
  // Qt counts the bar as visible only while its window is shown too, so a hidden window gives
  // false.
  return editor != nullptr && editor->horizontalScrollBar() != nullptr && editor->horizontalScrollBar()->isVisible();
}

std::string SyntaxEdit::GetText() const { return Editor(*this) == nullptr ? std::string() : Editor(*this)->text().toStdString(); }

void SyntaxEdit::SetText(std::string_view text) {
  Changing([&](EditorWidget& editor) { editor.setText(ToQt(text)); });
}

int SyntaxEdit::GetRowCount() const { return Editor(*this) == nullptr ? 0 : Editor(*this)->lines(); }

std::string SyntaxEdit::GetRowText(int row) const {
  // Without a widget the row count is 0 and every row is refused, which also protects the
  // unchecked use of the editor below.
  if (row < 1 || row > GetRowCount()) return {};
  return WithoutLineEnd(Editor(*this)->text(row - 1));
}

void SyntaxEdit::AppendRow(std::string_view text) {
  Changing([&](EditorWidget& editor) {
    if (editor.length() == 0) {
      editor.setText(ToQt(text));
    } else {
      // The line end goes before the new row. "a" and then "b" give "a\nb", two rows; a line end
      // after each would leave an empty third row.
      editor.append(QStringLiteral("\n") + ToQt(text));
    }
  });
}

// With three rows, 1 to 4 are accepted. Row 4 has no row to stand before, so it is passed to
// AppendRow; the others push the row at that place down.
bool SyntaxEdit::InsertRow(int row, std::string_view text) {
  if (row < 1 || row > GetRowCount() + 1) return false;
  if (row == GetRowCount() + 1) {
    AppendRow(text);
    return true;
  }
  Changing([&](EditorWidget& editor) { editor.insertAt(ToQt(text) + QStringLiteral("\n"), row - 1, 0); });
  return true;
}

bool SyntaxEdit::RemoveRow(int row) {
  const int rows = GetRowCount();
  if (row < 1 || row > rows) return false;
  Changing([&](EditorWidget& editor) {
    if (rows == 1) {
      editor.clear();
    } else if (row < rows) {
      editor.setSelection(row - 1, 0, row, 0);
      editor.removeSelectedText();
    } else {
      // The last row goes with the line end before it.
      editor.setSelection(row - 2, editor.text(row - 2).size() - 1, row - 1, editor.text(row - 1).size());
      editor.removeSelectedText();
    }
  });
  return true;
}

void SyntaxEdit::RemoveAllRows() {
  Changing([](EditorWidget& editor) {
    editor.clear();
    // Drops the undo steps of earlier typing, which refer to text that is now gone.
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  });
}

TextPosition SyntaxEdit::GetCaret() const {
  if (Editor(*this) == nullptr) return {};
  int line = 0;
  int index = 0;
  Editor(*this)->getCursorPosition(&line, &index);
  return {line + 1, index + 1};
}

void SyntaxEdit::SetCaret(TextPosition position) {
  Changing([&](EditorWidget& editor) {
    // The upper bound is kept at 1 or more because std::clamp needs its bounds in order. With two
    // rows, row 9 becomes row 2.
    const int line = std::clamp(position.row, 1, std::max(1, editor.lines())) - 1;
    const int length = static_cast<int>(editor.text(line).toUtf8().size());
    editor.setCursorPosition(line, std::clamp(position.column - 1, 0, length));
  });
}

void SyntaxEdit::Select(TextPosition from, TextPosition to) {
  // The end is exclusive: columns 7 to 11 of "alpha beta" are indexes 6 to 10 and select "beta".
  Changing([&](EditorWidget& editor) { editor.setSelection(from.row - 1, from.column - 1, to.row - 1, to.column - 1); });
}

std::string SyntaxEdit::GetSelectedText() const {
  return Editor(*this) == nullptr ? std::string() : Editor(*this)->selectedText().toStdString();
}

bool SyntaxEdit::HasSelection() const { return Editor(*this) != nullptr && Editor(*this)->hasSelectedText(); }

void SyntaxEdit::ClearSelection() {
  Changing([](EditorWidget& editor) { editor.selectAll(false); });
}

int SyntaxEdit::GetTopRow() const { return Editor(*this) == nullptr ? 1 : Editor(*this)->firstVisibleLine() + 1; }

void SyntaxEdit::SetTopRow(int row) {
  if (EditorWidget* editor = Editor(*this)) editor->setFirstVisibleLine(std::max(0, row - 1));
}

int SyntaxEdit::GetVisibleRowCount() const {
  EditorWidget* editor = Editor(*this);
  return editor == nullptr ? 0 : static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
}

// The defaults decline each event, so an editor without overrides behaves as plain QScintilla.
bool SyntaxEdit::OnKeyDown(uint32_t, bool) { return false; }
bool SyntaxEdit::OnMouseWheel(int) { return false; }
bool SyntaxEdit::OnRightButtonDown(Point) { return false; }

}  // namespace ui
