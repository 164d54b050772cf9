/*
 * Presents a QLineEdit or a QPlainTextEdit, picked by cs::kMultiline at creation, through one Edit
 * interface. RoutedEdit catches printable keys, backspace and the paste key and sends them to
 * Edit::WindowProc, which passes them to InsertTyped or InsertPasted; these check the read-only
 * state, cs::kNumber and limit_ before they write to the widget. The widget's textChanged signal
 * then comes back as cmd::kEditChange. Methods that touch the widget look it up anew and cast it
 * to both classes, of which at most one fits.
 */
#include "platform/ui/controls/edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Routes the keys and pastes of an edit widget through the edit's window procedure.
template <typename Base>
class RoutedEdit : public Base {
 public:
  RoutedEdit(QWidget* parent, Edit& owner)
      : Base(parent), owner_(owner), alive_(native::CallbackContext(owner)) {
    // A drop would insert its text straight into the widget, past the window procedure, so drops
    // are turned off.
    this->setAcceptDrops(false);
  }

  QRect CaretRect() const { return this->cursorRect(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!alive_) return;
    if (event->matches(QKeySequence::Paste)) {
      owner_.WindowProc(msg::kPaste, 0, 0);
      return;
    }
    if (event->key() == Qt::Key_Backspace) {
      owner_.WindowProc(msg::kChar, 8, 0);
      return;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations are left to the toolkit, so that Ctrl+C still copies instead of
    // arriving as a character.
    const bool printable = !text.isEmpty() && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0 &&
                           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    if (printable) {
      for (char32_t c : text.toUcs4()) owner_.WindowProc(msg::kChar, c, 0);
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
      if (!MultiLineWantsReturn(event)) {
        event->ignore();  // the dialog's default button or Cancel
        return;
      }
    }
    Base::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    // The toolkit handles the event first, so the window procedure sees a widget whose own focus
    // state is already up to date.
    Base::focusInEvent(event);
    if (alive_) owner_.WindowProc(msg::kSetFocus, 0, 0);
  }
  void focusOutEvent(QFocusEvent* event) override {
    Base::focusOutEvent(event);
    if (alive_) owner_.WindowProc(msg::kKillFocus, 0, 0);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (!alive_) return;
    QMenu* menu = this->createStandardContextMenu();
    for (QAction* action : menu->actions()) {
      if (action->shortcut() == QKeySequence(QKeySequence::Paste)) {
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, alive_, [this] { owner_.WindowProc(msg::kPaste, 0, 0); });
      }
    }
    menu->exec(event->globalPos());
    delete menu;
  }

 private:
  // The answer depends on Base: a multi-line edit keeps Return and Enter for its line breaks,
  // while Escape is passed on by both kinds.
  bool MultiLineWantsReturn(QKeyEvent* event) const {
    return std::is_same_v<Base, QPlainTextEdit> && event->key() != Qt::Key_Escape;
  }
  Edit& owner_;
  // Becomes null once the owner's callback context is destroyed. owner_ is a plain reference and
  // can't show that, so the event handlers test alive_ before they use it.
  QPointer<QObject> alive_;
};

using LineWidget = RoutedEdit<QLineEdit>;
using TextWidget = RoutedEdit<QPlainTextEdit>;

}  // namespace

// Translates one character at a time, because both syntaxes share letters with different meanings:
// '0' (digit required) becomes '9' and '9' (digit or blank) becomes '0'. With the prompt '_',
// "00:00" gives "99:99;_". An empty mask must give an empty string, without the ";_" ending, since
// that is what removes the mask in SetMask.
std::string ToolkitInputMask(std::string_view mask, char prompt) {
  if (mask.empty()) return {};
  static const std::string kToolkitMaskChars = "AaNnXx90Dd#HhBb><!\\[]{};";
  std::string out;
  for (char c : mask) {
    switch (c) {
      case '0': out += '9'; break;
      case '9': out += '0'; break;
      case '#': out += '#'; break;
      case 'L': out += 'A'; break;
      case '?': out += 'a'; break;
      case 'A': out += 'N'; break;
      case 'a': out += 'n'; break;
      case 'C':
      case '&': out += 'X'; break;
      case 'c': out += 'x'; break;
      case 'H': out += 'H'; break;
      case 'h': out += 'h'; break;
      default:
        // A literal that the toolkit would take for a mask character is escaped: "N0" becomes
        // "\N9;_", which shows a fixed N before the digit.
        if (kToolkitMaskChars.find(c) != std::string::npos) out += '\\';
        out += c;
    }
  }
  out += ';';
  out += prompt;
  return out;
}

// The initial text is set before textChanged is connected, so creating the edit reports no
// cmd::kEditChange. The callback context is the receiver of that connection, which ends when the
// context is destroyed.
QWidget* Edit::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  if ((style & cs::kMultiline) != 0) {
    auto* widget = new TextWidget(parent, *this);
    widget->setPlainText(ToQt(text));
    widget->setReadOnly((style & cs::kReadOnly) != 0);
    if ((style & cs::kCenter) != 0) {
      QTextOption option = widget->document()->defaultTextOption();
      option.setAlignment(Qt::AlignHCenter);
      widget->document()->setDefaultTextOption(option);
    }
    QObject::connect(widget, &QPlainTextEdit::textChanged, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kEditChange); });
    return widget;
  }
  auto* widget = new LineWidget(parent, *this);
  widget->setText(ToQt(text));
  widget->setReadOnly((style & cs::kReadOnly) != 0);
  if ((style & cs::kPassword) != 0) widget->setEchoMode(QLineEdit::Password);
  if ((style & cs::kCenter) != 0) widget->setAlignment(Qt::AlignHCenter);
  // Comes after the centring, so cs::kRight wins when both styles are set.
  if ((style & cs::kRight) != 0) widget->setAlignment(Qt::AlignRight);
  QObject::connect(widget, &QLineEdit::textChanged, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kEditChange); });
  return widget;
}

bool Edit::MultiLine() const { return (control_style() & cs::kMultiline) != 0; }

std::string Edit::GetText() const {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // A masked box reads as it shows: its literal, with the prompt in every blank position.
    const bool masked = !line->inputMask().isEmpty() && line->echoMode() == QLineEdit::Normal;
    // For an empty box with the mask "00:00", text() gives just ":", while displayText() gives
    // "__:__". A password box is excluded because its displayText() holds the echo characters
    // instead of the password.
    return (masked ? line->displayText() : line->text()).toStdString();
  }
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return text->toPlainText().toStdString();
  return {};
}

QString Edit::Cased(QString text) const {
  return (control_style() & cs::kUpperCase) != 0 ? text.toUpper() : text;
}

// Writes to the widget directly: neither msg::kChar nor msg::kPaste is sent, so an override of
// WindowProc doesn't get to refuse this text.
void Edit::SetText(std::string_view text) {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setText(Cased(ToQt(text)));
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setPlainText(Cased(ToQt(text)));
}

void Edit::SetReadOnly(bool read_only) {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setReadOnly(read_only);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->setReadOnly(read_only);
}

bool Edit::IsReadOnly() const {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->isReadOnly();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->isReadOnly();
  return false;
}

// limit_ keeps 0 for "no limit", and a negative value counts as 0. QLineEdit has no such value, so
// it gets 32767, its default maximum. In a multi-line edit the limit acts through InsertTyped and
// InsertPasted alone.
void Edit::SetLimitText(int max_chars) {
  limit_ = max_chars < 0 ? 0 : max_chars;
  if (auto* line = qobject_cast<QLineEdit*>(native::WidgetOf(*this))) {
    line->setMaxLength(limit_ == 0 ? 32767 : limit_);
  }
}

int Edit::GetLimitText() const { return limit_; }

void Edit::SetSel(int start, int end) {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    const int length = static_cast<int>(line->text().size());
    // With "hello", SetSel(2, -1) selects from 2 to 5, and SetSel(1, 99) has its end cut to 5.
    if (start < 0 || end < 0 || end > length) end = length;
    if (start < 0) start = 0;
    // QLineEdit wants a length here, not an end position: 1 to 5 is passed as (1, 4).
    line->setSelection(start, end - start);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    QTextCursor cursor = plain->textCursor();
    // The first call moves both anchor and caret to start; the second leaves the anchor there and
    // drags the caret to end.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    plain->setTextCursor(cursor);
  }
}

std::pair<int, int> Edit::GetSel() const {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // Without a selection selectionStart() is -1, so the caret position is returned as an empty
    // range, which InsertTyped and InsertPasted count as zero selected characters.
    if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
    const int start = line->selectionStart();
    return {start, start + static_cast<int>(line->selectedText().size())};
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    const QTextCursor cursor = plain->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
  }
  return {0, 0};
}

// Replaces the selection, or inserts at the caret when there is none. Read-only, cs::kNumber,
// upper-casing and limit_ aren't looked at here; InsertPasted deals with them before it calls
// this.
void Edit::ReplaceSel(std::string_view text) {
  QWidget* widget = native::WidgetOf(*this);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->insert(ToQt(text));
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) plain->insertPlainText(ToQt(text));
}

Point Edit::GetCaretPos() const {
  QWidget* widget = native::WidgetOf(*this);
  QRect caret;
  // RoutedEdit has no meta-object of its own, so qobject_cast can't tell it from its base;
  // dynamic_cast can. CaretRect is needed because QLineEdit::cursorRect is protected. Without a
  // matching widget the result is {0, 0}.
  if (auto* line = dynamic_cast<LineWidget*>(widget)) caret = line->CaretRect();
  if (auto* plain = dynamic_cast<TextWidget*>(widget)) caret = plain->CaretRect();
  return {caret.x(), caret.y()};
}

void Edit::SetMask(std::string_view mask, char prompt) {
  if (auto* line = qobject_cast<QLineEdit*>(native::WidgetOf(*this))) {
    line->setInputMask(QString::fromStdString(ToolkitInputMask(mask, prompt)));
  }
}

void Edit::SetPattern(std::string_view pattern) { pattern_ = std::string(pattern); }

bool Edit::MatchesPattern() const {
  if (pattern_.empty()) return true;
  // anchoredPattern wraps the pattern in a group before anchoring it, so "a|bc" must match the
  // whole text with either alternative. An invalid expression counts as no match. For a masked box
  // the prompts are part of the tested text.
  const QRegularExpression expression(QRegularExpression::anchoredPattern(ToQt(pattern_)));
  return expression.isValid() && expression.match(ToQt(GetText())).hasMatch();
}

// The characters and pastes handled here end with 0 and don't reach Control::WindowProc.
intptr_t Edit::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case msg::kChar:
      InsertTyped(static_cast<char32_t>(wparam));
      return 0;
    case msg::kPaste:
      InsertPasted();
      return 0;
    case msg::kKillFocus:
      NotifyCommand(cmd::kEditKillFocus);
      return 0;
    case msg::kSetFocus:
      NotifyCommand(cmd::kEditSetFocus);
      return 0;
    default:
      return Control::WindowProc(message, wparam, lparam);
  }
}

void Edit::InsertTyped(char32_t character) {
  QWidget* widget = native::WidgetOf(*this);
  // Stands before the backspace branch, so a read-only edit refuses deletion as well as insertion.
  if (IsReadOnly()) return;
  auto* line = qobject_cast<QLineEdit*>(widget);
  auto* plain = qobject_cast<QPlainTextEdit*>(widget);
  if (character == 8) {
    if (line != nullptr) line->backspace();
    if (plain != nullptr) plain->textCursor().deletePreviousChar();
    return;
  }
  // Just the ASCII digits pass; other characters are dropped without a notification.
  if ((control_style() & cs::kNumber) != 0 && (character < '0' || character > '9')) return;
  const auto [start, end] = GetSel();
  const int length = static_cast<int>(GetText().size());
  // The selected characters are about to be replaced, so they don't count. With a limit of 5 and
  // "hello", a key is refused when nothing is selected (5 - 0 >= 5) but accepted when two
  // characters are (5 - 2 = 3). A masked line is exempt, as its text has full length even when
  // empty.
  if (limit_ > 0 && (line == nullptr || line->inputMask().isEmpty()) && length - (end - start) >= limit_) {
    NotifyCommand(cmd::kEditMaxText);
    return;
  }
  const QString text = Cased(QString::fromUcs4(&character, 1));
  if (line != nullptr) line->insert(text);
  if (plain != nullptr) plain->insertPlainText(text);
}

void Edit::InsertPasted() {
  if (IsReadOnly()) return;
  QString text = Cased(QApplication::clipboard()->text());
  // A single line can't hold line breaks: "a\r\nb" becomes "a b". This runs before the digit
  // check, so in a cs::kNumber edit a line break turns into a space and the paste is refused.
  if (!MultiLine()) text.replace('\n', ' ').remove('\r');
  // One wrong character refuses the whole paste: "12a" inserts nothing, not "12".
  if ((control_style() & cs::kNumber) != 0 &&
      !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  if (limit_ > 0) {
    const auto [start, end] = GetSel();
    // With a limit of 8 and "hello" with two characters selected, room is 8 - (5 - 2) = 5. A
    // longer paste is cut to that without a notification; cmd::kEditMaxText is sent when there is
    // no room at all.
    const int room = limit_ - (static_cast<int>(GetText().size()) - (end - start));
    if (room <= 0) {
      NotifyCommand(cmd::kEditMaxText);
      return;
    }
    text.truncate(room);
  }
  ReplaceSel(text.toStdString());
}

}  // namespace ui
