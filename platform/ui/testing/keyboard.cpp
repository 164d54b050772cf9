/*
 * Turns text and named keys into Qt key events and sends them straight to a widget. Typing and
 * pressing both ask Target which widget should receive the input and then let Send deliver a press
 * and a release; a window without a widget is skipped silently. Activate should come first where
 * focus matters, since the focused widget decides the target.
 */
#include "platform/ui/testing/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/window/native.h"

namespace ui::testing {

namespace {

QWidget* Target(Window& window) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  // Focus counts only inside this window; a focused widget elsewhere must not receive its keys.
  if (focus != nullptr && (focus == widget || widget->isAncestorOf(focus))) return focus;
  // A compound control (IP address, spin) types into its first focusable part.
  if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() != nullptr) {
    for (QWidget* child : widget->findChildren<QWidget*>()) {
      if (child->focusPolicy() != Qt::NoFocus) return child;
    }
  }
  return widget;
}

// sendEvent delivers synchronously, so the press has been handled before the release goes out.
// Only the press carries the repeat flag.
void Send(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool held = false) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text, held);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

void PressWith(Window& window, Key key, Qt::KeyboardModifiers modifiers, bool held) {
  QWidget* target = Target(window);
  if (target == nullptr) return;
  switch (key) {
    case Key::kEnter: Send(target, Qt::Key_Return, modifiers, "\r", held); break;
    case Key::kEscape: Send(target, Qt::Key_Escape, modifiers, QString(QChar(0x1B)), held); break;
    case Key::kBackspace: Send(target, Qt::Key_Backspace, modifiers, QString(QChar(8)), held); break;
    case Key::kTab: Send(target, Qt::Key_Tab, modifiers, "\t", held); break;
    case Key::kUp: Send(target, Qt::Key_Up, modifiers, QString(), held); break;
    case Key::kDown: Send(target, Qt::Key_Down, modifiers, QString(), held); break;
    // Paste is Ctrl+V whatever modifiers were passed, with the control character that combination
    // produces as its text.
    case Key::kPaste: Send(target, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)), held); break;
    case Key::kF1: Send(target, Qt::Key_F1, modifiers, QString(), held); break;
    case Key::kF5: Send(target, Qt::Key_F5, modifiers, QString(), held); break;
    case Key::kInsert: Send(target, Qt::Key_Insert, modifiers, QString(), held); break;
    case Key::kDelete: Send(target, Qt::Key_Delete, modifiers, QString(), held); break;
    case Key::kMenu: Send(target, Qt::Key_Menu, modifiers, QString(), held); break;
    case Key::kHome: Send(target, Qt::Key_Home, modifiers, QString(), held); break;
    case Key::kEnd: Send(target, Qt::Key_End, modifiers, QString(), held); break;
    case Key::kPageUp: Send(target, Qt::Key_PageUp, modifiers, QString(), held); break;
    case Key::kPageDown: Send(target, Qt::Key_PageDown, modifiers, QString(), held); break;
  }
}

}  // namespace

void Activate(Window& window) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  QWidget* top = widget->window();
  top->show();
  top->activateWindow();
  QApplication::setActiveWindow(top);
  // Lets the pending activation and focus events arrive before the caller starts typing.
  QApplication::processEvents();
}

void TypeText(Window& window, std::string_view text) {
  QWidget* target = Target(window);
  if (target == nullptr) return;
  // Walks code points and not UTF-16 units, so a character outside the basic plane arrives as one
  // key press.
  for (char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    // Qt's codes for Latin letters and digits equal their upper-case characters: "a" is sent with
    // the code of "A" (0x41) and the text "a". A space or comma gets Key_unknown and counts
    // through its text alone.
    const int key = one.size() == 1 && one[0].isLetterOrNumber() ? static_cast<int>(one.toUpper()[0].unicode())
                                                                : static_cast<int>(Qt::Key_unknown);
    Send(target, key, Qt::NoModifier, one);
  }
}

void PressKey(Window& window, Key key, bool held) { PressWith(window, key, Qt::NoModifier, held); }

void PressCtrlKey(Window& window, Key key) { PressWith(window, key, Qt::ControlModifier, false); }

}  // namespace ui::testing
