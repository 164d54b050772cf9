#pragma once

// The Qt side of the command bars' markup tips, for the frame's own sources: the tip window a
// bar's button shows while the pointer rests on it, when its frame's tips are markup.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace ui {

class ToolBar;
namespace markup {
class MarkupContext;
class MarkupDocument;
}  // namespace markup

namespace native {

// Watches the buttons of one bar (it is an event filter of each): the toolkit's tip request
// over a button whose action carries a markup tip (kMarkupTipProperty) shows that markup in a
// frameless tip window at the pointer, sized to what the markup measures; leaving the button,
// pressing it or the bar going hides it. A button without one keeps the toolkit's plain tip.
// Owned by the bar's widget; UI thread.
class BarTips : public QObject {
 public:
  static constexpr const char* kMarkupTipProperty = "lumivane_markup_tip";
  explicit BarTips(QWidget& bar);
  ~BarTips() override;
  // Watches `button` (once).
  void Watch(QWidget& button);
  // The tip window while it shows; null otherwise.
  QWidget* shown() const;
  void Hide();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // False when the button's tip is empty or parses to nothing.
  bool ShowFor(QWidget& button, const QPoint& global);
  std::unique_ptr<markup::MarkupContext> context_;
  std::unique_ptr<markup::MarkupDocument> document_;
  QPointer<QWidget> window_;
};

}  // namespace native
}  // namespace ui
