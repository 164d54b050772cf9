/*
 * Runs a tab control on a QTabWidget while leaving the decision about a tab change to the control
 * and its parent. A mouse press on the bar is caught by an event filter and passed to ChangeTab,
 * which asks the parent, switches, and then reports the change; SetCurSel takes the same path. The
 * list of pages runs parallel to Qt's tabs, so inserting and deleting must update both at the same
 * index. Colors and metrics are stored and turned into style sheets, at once or when the widget is
 * created.
 */
#include "platform/ui/tabs/tab_control.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <QTabBar>
#include <QTabWidget>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/frame/frame_native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
QString CssOf(Color c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red).arg(c.green).arg(c.blue); }
}  // namespace

// The widget: the tab bar's own changes go through the owner, which may refuse them.
class TabWidget : public QTabWidget {
 public:
  TabWidget(QWidget* parent, TabControl& owner) : QTabWidget(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}
  QTabBar* bar() const { return tabBar(); }

 protected:
  // A press on another tab asks the owner first; the bar itself never changes the tab.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress && alive_) {
      // tabAt gives -1 for a press beside the tabs; that press and one on the current tab cause no
      // change.
      const int index = tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (index >= 0 && index != currentIndex()) owner_.ChangeTab(index);
      // Reporting the press as handled, whichever button was used, keeps QTabBar from switching on
      // its own before the parent has agreed.
      return true;
    }
    return QTabWidget::eventFilter(watched, event);
  }

 private:
  TabControl& owner_;
  // Becomes null when the control's callback context is destroyed, after which the filter no
  // longer calls the owner.
  QPointer<QObject> alive_;
};

namespace {
TabWidget* Widget(const TabControl& control) { return static_cast<TabWidget*>(native::WidgetOf(control)); }
}  // namespace

TabControl::~TabControl() { Destroy(); }

QWidget* TabControl::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* tabs = new TabWidget(parent, *this);
  tabs->setDocumentMode(false);
  // A bar without the focus gets no arrow keys, which would otherwise switch tabs without asking.
  tabs->bar()->setFocusPolicy(Qt::NoFocus);
  tabs->bar()->installEventFilter(tabs);
  // A look given before the window existed (a control that wears it from construction on).
  if (look_given_) ApplyLookTo(*tabs);
  return tabs;
}

// Returns the index the tab was given, or -1 without a widget. A null page, or one without a
// window, still gets a tab with an empty body.
int TabControl::InsertItem(int index, std::string_view caption, Window* page, uint32_t icon) {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr) return -1;
  // Each tab's body is a box of the control's own that the page fills, so a page whose window
  // is destroyed leaves its tab (empty) in place and tab i keeps showing page i.
  auto* body = new QWidget();
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  if (QWidget* shown = page != nullptr ? native::WidgetOf(*page) : nullptr) {
    layout->addWidget(shown);
    shown->show();
  }
  // An index that is negative or too large means the end: with three tabs, -1 and 9 both become 3.
  const int at = index < 0 || index > GetItemCount() ? GetItemCount() : index;
  changing_ = true;
  // Qt makes the first inserted tab current and signals it. The signals are held back and
  // changing_ is set, so an insertion does not pass for a tab change; the former blocking state is
  // then restored.
  const bool block = tabs->blockSignals(true);
  const int inserted = tabs->insertTab(at, body, native::IconOf(images_, icon), ToQt(caption));
  tabs->blockSignals(block);
  changing_ = false;
  pages_.insert(pages_.begin() + inserted, page);
  return inserted;
}

// Removes the tab without going through ChangeTab, so the parent is neither asked nor told, even
// when the current tab goes.
bool TabControl::DeleteItem(int index) {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr || index < 0 || index >= GetItemCount()) return false;
  // Body and page are fetched first, because after the removal the index stands for the next tab.
  QWidget* body = tabs->widget(index);
  Window* page = pages_[static_cast<size_t>(index)];
  tabs->removeTab(index);
  pages_.erase(pages_.begin() + index);
  // The page's window stays the control's child, hidden, until it is given a tab again.
  if (QWidget* shown = page != nullptr ? native::WidgetOf(*page) : nullptr; shown != nullptr && shown->parentWidget() == body) {
    // Only a page still inside this body is moved out; one that has since been placed elsewhere is
    // left alone.
    shown->hide();
    shown->setParent(tabs);
  }
  // removeTab does not delete the body. It goes last, since Qt deletes a widget's children with it
  // and the page would be lost.
  delete body;
  return true;
}

void TabControl::DeleteAllItems() {
  while (GetItemCount() > 0) DeleteItem(GetItemCount() - 1);
}

int TabControl::GetItemCount() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->count(); }

std::string TabControl::GetItemText(int index) const {
  TabWidget* tabs = Widget(*this);
  return tabs == nullptr || index < 0 || index >= GetItemCount() ? std::string() : tabs->tabText(index).toStdString();
}

bool TabControl::SetItemText(int index, std::string_view caption) {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr || index < 0 || index >= GetItemCount()) return false;
  tabs->setTabText(index, ToQt(caption));
  return true;
}

// Null stands for a bad index as well as for a tab inserted without a page.
Window* TabControl::GetItemPage(int index) const {
  return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(index)] : nullptr;
}

bool TabControl::SetItemVisible(int index, bool visible) {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr || index < 0 || index >= GetItemCount()) return false;
  // A hidden tab keeps its index, so the tabs after it and the page list do not shift.
  tabs->setTabVisible(index, visible);
  return true;
}

bool TabControl::IsItemVisible(int index) const {
  TabWidget* tabs = Widget(*this);
  return tabs != nullptr && index >= 0 && index < GetItemCount() && tabs->isTabVisible(index);
}

int TabControl::GetCurSel() const { return Widget(*this) == nullptr ? -1 : Widget(*this)->currentIndex(); }

bool TabControl::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount() || !IsItemVisible(index)) return false;
  // Choosing the current tab succeeds without notifying the parent.
  if (index == GetCurSel()) return true;
  return ChangeTab(index);
}

// Expects an existing widget and a valid index, which both callers check. A nonzero answer to the
// first notification refuses the change.
bool TabControl::ChangeTab(int index) {
  if (changing_) return false;
  NotifyHeader asking;
  if (NotifyParent(asking, tcn::kSelChanging) != 0) return false;
  changing_ = true;
  Widget(*this)->setCurrentIndex(index);
  // Cleared before the second notification, so a parent that reacts by choosing another tab is not
  // turned away.
  changing_ = false;
  NotifyHeader changed;
  NotifyParent(changed, tcn::kSelChange);
  return true;
}

void TabControl::SetColorSet(const TabColorSet& colors) {
  colors_ = colors;
  ApplyLook();
}

void TabControl::SetMetrics(const TabMetrics& metrics) {
  metrics_ = metrics;
  ApplyLook();
}

void TabControl::ShowTabStrip(bool show) {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr) return;
  tabs->bar()->setVisible(show);
  // The page area takes the strip's room (or gives it back) at once.
  QEvent relayout(QEvent::LayoutRequest);
  // Sent rather than posted, so the layout is done when this method returns.
  QCoreApplication::sendEvent(tabs, &relayout);
}

bool TabControl::IsTabStripShown() const {
  TabWidget* tabs = Widget(*this);
  // isHidden reports the bar's own state; isVisible would also be false while the window around it
  // is not shown.
  return tabs != nullptr && !tabs->bar()->isHidden();
}

void TabControl::ApplyLook() {
  // Remembered even without a widget, so that CreateWidget applies the stored look later.
  look_given_ = true;
  if (TabWidget* tabs = Widget(*this)) ApplyLookTo(*tabs);
}

// Turns the stored colors and metrics into style sheets. A button height of 24 with padding of 3
// above and below gives 24 - 3 - 3 - 2 = 16 pixels of content. The result never drops below 0, and
// a button height of 0 or less leaves the height to Qt.
void TabControl::ApplyLookTo(TabWidget& widget) {
  TabWidget* tabs = &widget;
  const TabMargins& client = metrics_.client;
  const TabMargins& button = metrics_.button;
  // A tab's height holds its padding and its one-pixel border above and below.
  const QString height = metrics_.button_height > 0
                             ? QStringLiteral("height: %1px;").arg(std::max(0, metrics_.button_height - button.top - button.bottom - 2))
                             : QString();
  tabs->setStyleSheet(QStringLiteral("QTabWidget { background: %1; }"
                                     "QTabWidget::pane { border: 1px solid %2; margin: 0px %3px %4px %5px; top: %6px; }")
                          .arg(CssOf(colors_.strip), CssOf(colors_.frame))
                          .arg(client.right)
                          .arg(client.bottom)
                          .arg(client.left)
                          .arg(client.top - 1));
  tabs->setAutoFillBackground(true);
  QPalette palette = tabs->palette();
  palette.setColor(QPalette::Window, QColor(colors_.strip.red, colors_.strip.green, colors_.strip.blue));
  tabs->setPalette(palette);
  // Each arg call fills the lowest place number still open, so the order matters: colors for %1 to
  // %5, then top, right, bottom and left, as CSS orders padding, and last the height text, which
  // may be empty.
  tabs->bar()->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; color: %2; border: 1px solid %5; "
                                            "padding: %6px %7px %8px %9px; %10 }"
                                            "QTabBar::tab:selected { background: %3; color: %4; }")
                                 .arg(CssOf(colors_.normal_tab), CssOf(colors_.text), CssOf(colors_.selected_tab),
                                      CssOf(colors_.selected_text), CssOf(colors_.frame))
                                 .arg(button.top)
                                 .arg(button.right)
                                 .arg(button.bottom)
                                 .arg(button.left)
                                 .arg(height));
}

// Gives the area of the current tab's body in the control's coordinates, or an empty rectangle
// when there is no current tab.
Rect TabControl::GetPageRect() const {
  TabWidget* tabs = Widget(*this);
  if (tabs == nullptr || tabs->currentWidget() == nullptr) return {};
  const QWidget* page = tabs->currentWidget();
  const QPoint at = page->mapTo(tabs, QPoint(0, 0));
  return Rect::FromSize(at.x(), at.y(), page->width(), page->height());
}

Rect TabControl::GetItemRect(int index) const {
  TabWidget* tabs = Widget(*this);
  // IsItemVisible is false for a bad index too, so this one check covers both cases.
  if (tabs == nullptr || !IsItemVisible(index)) return {};
  const QRect r = tabs->bar()->tabRect(index);
  const QPoint at = tabs->bar()->mapTo(tabs, r.topLeft());
  return Rect::FromSize(at.x(), at.y(), r.width(), r.height());
}

}  // namespace ui
