/*
 * Wraps a QToolBar and keeps, beside Qt's actions, an ordered list of items with each control's
 * id, caption, tip, icon and style. Setters for the face of a control change the item first and
 * then push it to the widgets through ApplyFace. Calls by command id become an index through
 * FindControl, and clicks, combo choices and menu picks leave through SendCommand, to the frame or
 * to the owner window. Create or CreateIn has to succeed before controls are added, because the
 * Add methods work directly on the bar's widget.
 */
#include "platform/ui/frame/tool_bar.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstddef>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/frame/bar_tip.h"
#include "platform/ui/frame/frame_native.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/native.h"

namespace ui {

// The kind decides which widgets ApplyFace fills and whether TrackPopup may open a menu for the
// control.
enum class ToolBar::Kind : int { kButton, kPopup, kLabel, kCombo, kSeparator };

namespace {

// kIcon, and a value outside the enum too, falls through to the icon-only style.
Qt::ToolButtonStyle QtStyleOf(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::kCaption: return Qt::ToolButtonTextOnly;
    case ButtonStyle::kIconAndCaption: return Qt::ToolButtonTextBesideIcon;
    case ButtonStyle::kIcon: break;
  }
  return Qt::ToolButtonIconOnly;
}
}  // namespace

// One control of the bar. Each item has its own heap allocation, so its address stays the same
// while the list grows; the signal handlers depend on this, as they capture a raw pointer to it.
// The QPointers become null by themselves when Qt deletes the action or combo, which is why they
// are tested before use.
struct ToolBar::Item {
  Kind kind = Kind::kButton;
  int id = 0;
  std::string caption;
  std::string tooltip;
  uint32_t icon = 0;
  ButtonStyle style = ButtonStyle::kIcon;
  Menu menu;
  QPointer<QAction> action;  // the bar's action of the control (widget actions for combos and labels)
  QPointer<QComboBox> combo;
};

ToolBar::ToolBar() = default;

ToolBar::~ToolBar() { Destroy(); }

// Docks a new bar at the top of the frame. It returns false and changes nothing when the bar
// already exists or no main window can be had from the frame.
bool ToolBar::Create(FrameWindow* frame, int id, std::string_view caption) {
  QMainWindow* main = frame == nullptr ? nullptr : native::MainWindowOf(*frame);
  if (IsCreated() || main == nullptr) return false;
  frame_ = frame;
  auto* bar = new QToolBar(ToQt(caption), main);
  bar->setObjectName(QStringLiteral("tool_bar_%1").arg(id));
  bar->setIconSize(QSize(16, 16));
  // A frame's bars keep their places: no move handle to drag them by.
  bar->setMovable(false);
  native::Attach(*this, bar, frame, id, "ToolbarWindow32");
  // CreateIn makes no such object, so the code that uses tips_ tests it for null.
  tips_ = new native::BarTips(*bar);
  // A stretched bar keeps its row to itself, so the next one starts a new row. The last bar in the
  // list is taken as the one before this bar, so the list must not hold this bar yet.
  const auto& before = frame->tool_bars();
  if (!before.empty() && (before.back()->GetFlags() & bar_flag::kStretched) != 0) {
    main->addToolBarBreak(Qt::TopToolBarArea);
  }
  main->addToolBar(Qt::TopToolBarArea, bar);
  Window::SetText(caption);
  return true;
}

// Puts the bar at a fixed place in another window, outside a main window's dock layout. frame_ is
// not set here, so icons come from `images` and commands go to the parent's WindowProc. Later face
// changes read `images` again, so it has to live as long as the bar is in use.
bool ToolBar::CreateIn(Window* parent, int id, const Rect& rect, const ImageManager* images) {
  QWidget* host = parent == nullptr ? nullptr : native::WidgetOf(*parent);
  if (IsCreated() || host == nullptr) return false;
  owner_ = parent;
  images_ = images;
  auto* bar = new QToolBar(host);
  bar->setObjectName(QStringLiteral("tool_bar_%1").arg(id));
  bar->setIconSize(QSize(16, 16));
  bar->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
  native::Attach(*this, bar, parent, id, "ToolbarWindow32");
  // Qt leaves a child hidden when it is added to a parent that is already visible, so the bar is
  // shown explicitly.
  bar->show();
  return true;
}

ToolBar::Item* ToolBar::Find(int command_id) {
  const int index = FindControl(command_id);
  return index < 0 ? nullptr : controls_[static_cast<size_t>(index)].get();
}

const ToolBar::Item* ToolBar::Find(int command_id) const {
  const int index = FindControl(command_id);
  return index < 0 ? nullptr : controls_[static_cast<size_t>(index)].get();
}

// An index outside the list gives null. That includes the -1 of FindControl, which lets the
// methods taking a command id pass its result on unchecked.
ToolBar::Item* ToolBar::At(int index) {
  return index >= 0 && index < GetControlCount() ? controls_[static_cast<size_t>(index)].get() : nullptr;
}

const ToolBar::Item* ToolBar::At(int index) const {
  return index >= 0 && index < GetControlCount() ? controls_[static_cast<size_t>(index)].get() : nullptr;
}

ButtonStyle ToolBar::GetStyleAt(int index) const {
  const Item* item = At(index);
  return item == nullptr ? ButtonStyle::kIcon : item->style;
}

bool ToolBar::IsButtonAt(int index) const {
  const Item* item = At(index);
  return item != nullptr && item->kind == Kind::kButton;
}

// While this is on it overrides the style of the single buttons. Their own styles stay in the
// items, so switching it off brings them back.
void ToolBar::SetTextBelowIcons(bool below) {
  text_below_icons_ = below;
  for (const auto& item : controls_) ApplyFace(*item);
}

void ToolBar::AddFlags(uint32_t flags) {
  // Only a bit that is new counts: the first call with kStretched rearranges the rows, a second
  // one finds the bit already in flags_ and leaves them alone.
  const bool stretch = (flags & ~flags_ & bar_flag::kStretched) != 0;
  flags_ |= flags;
  if (stretch) TakeWholeRow();
}

// The main window's layout gives the last bar of a row what the row has left, so a bar alone in
// its row spans the frame.
void ToolBar::TakeWholeRow() {
  QMainWindow* main = frame_ == nullptr ? nullptr : native::MainWindowOf(*frame_);
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  if (main == nullptr || bar == nullptr) return;
  // A bar that starts its row already keeps it as it is.
  main->insertToolBarBreak(bar);
  // The bar after this one needs a break as well, or it would share the row. It matters only when
  // both are in the same dock area. The condition `i + 1 < size` leaves out the last bar, which
  // has no follower, and also holds up for an empty list, where `size - 1` would wrap around.
  const auto& bars = frame_->tool_bars();
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) {
    if (bars[i].get() != this) continue;
    if (auto* next = static_cast<QToolBar*>(native::WidgetOf(*bars[i + 1]));
        next != nullptr && main->toolBarArea(next) == main->toolBarArea(bar)) {
      main->insertToolBarBreak(next);
    }
    break;
  }
  bar->update();
}

void ToolBar::SetIconSize(int pixels) {
  if (auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this))) bar->setIconSize(QSize(pixels, pixels));
}

int ToolBar::GetIconSize() const {
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  return bar == nullptr ? 0 : bar->iconSize().width();
}

bool ToolBar::SetCaptionAt(int index, std::string_view caption) {
  Item* item = At(index);
  if (item == nullptr) return false;
  if (item->caption == caption) return true;  // an unchanged face is not drawn again
  item->caption = std::string(caption);
  ApplyFace(*item);
  return true;
}

bool ToolBar::SetTooltipAt(int index, std::string_view tooltip) {
  Item* item = At(index);
  if (item == nullptr) return false;
  item->tooltip = std::string(tooltip);
  ApplyFace(*item);
  return true;
}

std::string ToolBar::GetTooltipAt(int index) const {
  const Item* item = At(index);
  return item == nullptr ? std::string() : item->tooltip;
}

bool ToolBar::SetIconAt(int index, uint32_t icon) {
  Item* item = At(index);
  if (item == nullptr) return false;
  item->icon = icon;
  ApplyFace(*item);
  return true;
}

uint32_t ToolBar::GetIconAt(int index) const {
  const Item* item = At(index);
  return item == nullptr ? 0 : item->icon;
}

// Works on the action rather than its widget, because the tool bar shows and hides a control's
// widget to match its action. Returns true also when there was nothing to change, and then skips
// the new layout.
bool ToolBar::SetControlVisibleAt(int index, bool visible) {
  Item* item = At(index);
  if (item == nullptr || !item->action) return false;
  if (item->action->isVisible() == visible) return true;
  item->action->setVisible(visible);
  // The bar places its buttons anew now, not at the next pass of the event loop, so that what
  // is drawn next shows the change.
  if (auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this)); bar != nullptr && bar->layout() != nullptr) {
    bar->layout()->activate();
  }
  return true;
}

bool ToolBar::IsControlVisibleAt(int index) const {
  const Item* item = At(index);
  return item != nullptr && item->action && item->action->isVisible();
}

bool ToolBar::IsControlEnabledAt(int index) const {
  const Item* item = At(index);
  return item != nullptr && item->action && item->action->isEnabled();
}

// Labels and separators count too: a bar whose only visible control is a separator still answers
// true.
bool ToolBar::HasVisibleControl() const {
  for (int i = 0; i < GetControlCount(); ++i) {
    if (IsControlVisibleAt(i)) return true;
  }
  return false;
}

int ToolBar::FindControl(int command_id) const {
  // Labels and separators are added with id 0, so an id of zero or less finds nothing instead of
  // the first of them. If several controls share an id, the first in bar order is found.
  if (command_id <= 0) return -1;
  const auto found = std::find_if(controls_.begin(), controls_.end(), [command_id](const auto& c) { return c->id == command_id; });
  return found == controls_.end() ? -1 : static_cast<int>(found - controls_.begin());
}

// A label or separator gives 0 unless SetControlId gave it an id; -1 means the index is outside
// the list.
int ToolBar::GetControlId(int index) const {
  return index >= 0 && index < GetControlCount() ? controls_[static_cast<size_t>(index)]->id : -1;
}

// The frame comes first. Without one, the owner gets a kCommand message with the id and code
// packed into one parameter and this bar's handle as the sender. With neither, the command is
// dropped.
void ToolBar::SendCommand(int command_id, int code) {
  if (frame_ != nullptr) {
    frame_->RunCommand(command_id, code);
  } else if (owner_ != nullptr) {
    owner_->WindowProc(msg::kCommand, MakeParam(command_id, code), static_cast<intptr_t>(handle()));
  }
}

// The rectangle is in the bar's own coordinates, not the screen's. An unknown or hidden control
// gives an empty one.
Rect ToolBar::GetControlRect(int command_id) const {
  const Item* item = Find(command_id);
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  if (item == nullptr || bar == nullptr || !item->action) return {};
  const QWidget* shown = bar->widgetForAction(item->action);
  if (shown == nullptr || shown->isHidden()) return {};
  const QRect r = shown->geometry();
  return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

bool ToolBar::SetButtonWidth(int command_id, int width) {
  const Item* item = Find(command_id);
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  if (item == nullptr || bar == nullptr || !item->action || width <= 0) return false;
  // Only real tool buttons can be given a width here; for labels, combos and separators the cast
  // gives null and the call returns false.
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item->action));
  if (button == nullptr) return false;
  button->setFixedWidth(width);
  return true;
}

// Copies an item's state to its action and widgets, and can be run again at any time. It needs
// item.action, so the Add methods set that before calling it.
void ToolBar::ApplyFace(Item& item) {
  if (!item.action) return;
  item.action->setText(ToQt(item.caption));
  // A markup tip is drawn by the bar's tip window, never shown as the toolkit's text.
  const bool markup_tip = tips_ != nullptr && frame_ != nullptr && frame_->tooltip_style() == FrameWindow::kMarkupTooltips &&
                          !item.tooltip.empty();
  // The caption stands in for a missing tip: caption "Open" with an empty tooltip shows "Open".
  // With a markup tip Qt also gets just the caption, while the markup travels in the property read
  // by the tip window. An empty property removes markup left from an earlier call.
  item.action->setToolTip(ToQt(item.tooltip.empty() || markup_tip ? item.caption : item.tooltip));
  item.action->setProperty(native::BarTips::kMarkupTipProperty, markup_tip ? ToQt(item.tooltip) : QString());
  auto* shown = static_cast<QToolBar*>(native::WidgetOf(*this))->widgetForAction(item.action);
  // This runs at every face change, so Watch gets the same widget repeatedly.
  if (tips_ != nullptr && shown != nullptr) tips_->Watch(*shown);
  // A label shows its own widget's text, not its action's.
  if (item.kind == Kind::kLabel && shown != nullptr) {
    // The two object names are the ones AddLabel gives its child labels; both places must use the
    // same names.
    auto* label = shown->findChild<QLabel*>(QStringLiteral("text"));
    if (label != nullptr) label->setText(ToQt(item.caption));
    if (auto* picture = shown->findChild<QLabel*>(QStringLiteral("icon"))) {
      const QIcon icon = native::IconOf(frame_ != nullptr ? frame_->image_manager() : images_, item.icon);
      picture->setPixmap(icon.pixmap(static_cast<QToolBar*>(native::WidgetOf(*this))->iconSize()));
      // A label without an icon hides the picture, so that it takes no room beside the text.
      picture->setVisible(!icon.isNull());
    }
  }
  if (item.kind == Kind::kButton || item.kind == Kind::kPopup) {
    item.action->setIcon(native::IconOf(frame_ != nullptr ? frame_->image_manager() : images_, item.icon));
    auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item.action))) {
      button->setToolButtonStyle(text_below_icons_ ? Qt::ToolButtonTextUnderIcon : QtStyleOf(item.style));
    }
  }
  // A new control wears the frame's bar look too.
  if (frame_ != nullptr) frame_->RestyleBar(*this);
}

// Appends the item without an action; the caller has to create the action and store it. The
// returned reference stays valid until RemoveAll, even when more controls are added.
ToolBar::Item& ToolBar::AddItem(Kind kind, int command_id, std::string_view caption, uint32_t icon, ButtonStyle style) {
  auto item = std::make_unique<Item>();
  item->kind = kind;
  item->id = command_id;
  item->caption = std::string(caption);
  item->icon = icon;
  item->style = style;
  controls_.push_back(std::move(item));
  return *controls_.back();
}

int ToolBar::AddButton(int command_id, std::string_view caption, uint32_t icon, ButtonStyle style) {
  Item& item = AddItem(Kind::kButton, command_id, caption, icon, style);
  item.action = static_cast<QToolBar*>(native::WidgetOf(*this))->addAction(ToQt(caption));
  // The item's id may change (SetControlId), so the click reads it when it happens.
  QObject::connect(item.action, &QAction::triggered, native::CallbackContext(*this), [this, raw = &item] { SendCommand(raw->id, 0); });
  ApplyFace(item);
  return GetControlCount() - 1;
}

// The menu is opened from the item at each click, so changes made through GetPopupMenu show the
// next time it opens.
int ToolBar::AddPopup(int command_id, std::string_view caption, const Menu& menu, uint32_t icon, ButtonStyle style) {
  Item& item = AddItem(Kind::kPopup, command_id, caption, icon, style);
  item.menu = menu;
  item.action = static_cast<QToolBar*>(native::WidgetOf(*this))->addAction(ToQt(caption));
  // TrackPopup looks the control up again by id, so a popup needs a positive id that no earlier
  // control in the bar has.
  QObject::connect(item.action, &QAction::triggered, native::CallbackContext(*this), [this, raw = &item] { TrackPopup(raw->id); });
  ApplyFace(item);
  return GetControlCount() - 1;
}

// The label gets id 0 and can be reached only by the returned index, until SetControlId gives it
// an id.
int ToolBar::AddLabel(std::string_view text, uint32_t icon) {
  Item& item = AddItem(Kind::kLabel, 0, text, icon, ButtonStyle::kCaption);
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  // The icon and the text side by side, as the bar's buttons show theirs.
  auto* label = new QWidget(bar);
  auto* layout = new QHBoxLayout(label);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(3);
  auto* picture = new QLabel(label);
  picture->setObjectName(QStringLiteral("icon"));
  auto* caption = new QLabel(ToQt(text), label);
  caption->setObjectName(QStringLiteral("text"));
  layout->addWidget(picture);
  layout->addWidget(caption);
  // The bar wraps the widget in an action that owns it, so deleting the action later deletes both
  // labels as well.
  item.action = bar->addWidget(label);
  ApplyFace(item);
  return GetControlCount() - 1;
}

int ToolBar::AddComboBox(int command_id, int width) {
  Item& item = AddItem(Kind::kCombo, command_id, {}, 0, ButtonStyle::kCaption);
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  item.combo = new QComboBox(bar);
  item.combo->setFixedWidth(width);
  item.action = bar->addWidget(item.combo);
  // Qt emits `activated` only when the user picks an entry. Filling the combo or calling
  // ComboSetCurSel therefore sends no command.
  QObject::connect(item.combo, &QComboBox::activated, native::CallbackContext(*this),
                   [this, raw = &item] { SendCommand(raw->id, cmd::kComboSelChange); });
  return GetControlCount() - 1;
}

// A width of zero or less asks for the style's own separator. Both forms are stored as kSeparator,
// so IsSeparator does not tell them apart.
int ToolBar::AddSeparator(int width) {
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  Item& item = AddItem(Kind::kSeparator, 0, {}, 0, ButtonStyle::kCaption);
  if (width > 0) {
    // A gap of its own width: the style's separator has the width the style gives it.
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(width);
    item.action = bar->addWidget(gap);
  } else {
    item.action = bar->addSeparator();
  }
  return GetControlCount() - 1;
}

// The actions go before the items, because their handlers hold raw pointers to the items. Pointers
// obtained from GetPopupMenu are no longer valid afterwards.
void ToolBar::RemoveAll() {
  // Each control's action goes with it (a widget's action takes its widget along).
  for (const auto& item : controls_) delete item->action.data();
  controls_.clear();
}

bool ToolBar::IsSeparator(int index) const {
  return index >= 0 && index < GetControlCount() && controls_[static_cast<size_t>(index)]->kind == Kind::kSeparator;
}

// Reads the width the widget has now, for a fixed gap and for the style's separator alike. -1
// means that the index is not a separator or that there is no widget to measure.
int ToolBar::GetSeparatorWidth(int index) const {
  if (!IsSeparator(index)) return -1;
  const Item& item = *controls_[static_cast<size_t>(index)];
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  QWidget* widget = bar == nullptr || !item.action ? nullptr : bar->widgetForAction(item.action);
  return widget == nullptr ? -1 : widget->width();
}

std::string ToolBar::GetCaptionAt(int index) const {
  return index >= 0 && index < GetControlCount() ? controls_[static_cast<size_t>(index)]->caption : std::string();
}

std::string ToolBar::GetCaption(int command_id) const {
  const Item* item = Find(command_id);
  return item == nullptr ? std::string() : item->caption;
}

bool ToolBar::SetCaption(int command_id, std::string_view caption) { return SetCaptionAt(FindControl(command_id), caption); }

bool ToolBar::SetTooltip(int command_id, std::string_view tooltip) { return SetTooltipAt(FindControl(command_id), tooltip); }

std::string ToolBar::GetTooltip(int command_id) const { return GetTooltipAt(FindControl(command_id)); }

// The bar's widget is tested along with tips_, so the tip object is not asked once that widget is
// gone.
Rect ToolBar::GetShownTooltipRect() const {
  const QWidget* tip = tips_ == nullptr || native::WidgetOf(*this) == nullptr ? nullptr : tips_->shown();
  if (tip == nullptr) return {};
  const QRect r = tip->frameGeometry();
  return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

bool ToolBar::SetIcon(int command_id, uint32_t icon) { return SetIconAt(FindControl(command_id), icon); }

uint32_t ToolBar::GetIcon(int command_id) const { return GetIconAt(FindControl(command_id)); }

bool ToolBar::SetStyle(int command_id, ButtonStyle style) {
  Item* item = Find(command_id);
  if (item == nullptr) return false;
  item->style = style;
  ApplyFace(*item);
  return true;
}

// The handlers read the id from the item, so the next click already sends the new one. Duplicates
// are not refused; lookups by id then find the first control that has it.
bool ToolBar::SetControlId(int index, int command_id) {
  if (index < 0 || index >= GetControlCount() || command_id <= 0) return false;
  controls_[static_cast<size_t>(index)]->id = command_id;
  return true;
}

bool ToolBar::SetControlVisible(int command_id, bool visible) { return SetControlVisibleAt(FindControl(command_id), visible); }

bool ToolBar::IsControlVisible(int command_id) const { return IsControlVisibleAt(FindControl(command_id)); }

bool ToolBar::IsControlEnabled(int command_id) const { return IsControlEnabledAt(FindControl(command_id)); }

bool ToolBar::IsControlChecked(int command_id) const {
  const Item* item = Find(command_id);
  return item != nullptr && item->action && item->action->isChecked();
}

bool ToolBar::ApplyUpdate(const CommandUpdate& update) {
  // An update made for this bar with an index goes to exactly that control, which matters when ids
  // repeat. Any other update is matched by its command id.
  Item* item = update.bar_id() == id() && update.index() >= 0 ? At(update.index()) : Find(update.id());
  if (item == nullptr || !item->action) return false;
  // Only the states that the update has set are changed. The result tells that the control was
  // found, even if nothing was set.
  if (update.enable_set()) item->action->setEnabled(update.enabled());
  if (update.check_set()) {
    // Qt lets only checkable actions be checked, so this comes before setChecked. Any nonzero
    // check value counts as checked. From then on a click also flips the state in Qt, until the
    // next update sets it.
    item->action->setCheckable(true);
    item->action->setChecked(update.check() != 0);
  }
  return true;
}

// The first entry added to an empty combo also becomes its current one, as Qt does by default.
bool ToolBar::ComboAddString(int command_id, std::string_view text) {
  Item* item = Find(command_id);
  if (item == nullptr || !item->combo) return false;
  item->combo->addItem(ToQt(text));
  return true;
}

// Sizes the closed box by the chosen entry and the drop-down list by the widest one. With factor
// 1.5 and minimum 60, a chosen text of 50 pixels gives a box of 75, and a widest text of 120 gives
// a list of 180. An empty combo gets the minimum for both. Nothing is measured again later, so
// call it after the entries or the choice change.
bool ToolBar::ComboFitToEntries(int command_id, double factor, int minimum) {
  Item* item = Find(command_id);
  if (item == nullptr || !item->combo) return false;
  const QFontMetrics metrics(item->combo->font());
  int widest = 0;
  for (int i = 0; i < item->combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(item->combo->itemText(i)));
  const int chosen = metrics.horizontalAdvance(item->combo->currentText());
  item->combo->setFixedWidth(std::max(minimum, static_cast<int>(chosen * factor)));
  item->combo->view()->setMinimumWidth(std::max(minimum, static_cast<int>(widest * factor)));
  return true;
}

int ToolBar::ComboGetWidth(int command_id) const {
  const Item* item = Find(command_id);
  return item == nullptr || !item->combo ? 0 : item->combo->width();
}

bool ToolBar::ComboResetContent(int command_id) {
  Item* item = Find(command_id);
  if (item == nullptr || !item->combo) return false;
  item->combo->clear();
  return true;
}

int ToolBar::ComboGetCount(int command_id) const {
  const Item* item = Find(command_id);
  return item == nullptr || !item->combo ? 0 : item->combo->count();
}

std::string ToolBar::ComboGetText(int command_id, int index) const {
  const Item* item = Find(command_id);
  if (item == nullptr || !item->combo || index < 0 || index >= item->combo->count()) return {};
  return item->combo->itemText(index).toStdString();
}

// -1 stands both for a combo with nothing chosen and for an id that has no combo.
int ToolBar::ComboGetCurSel(int command_id) const {
  const Item* item = Find(command_id);
  return item == nullptr || !item->combo ? -1 : item->combo->currentIndex();
}

bool ToolBar::ComboSetCurSel(int command_id, int index) {
  Item* item = Find(command_id);
  // -1 is allowed and clears the choice; with three entries the accepted range is -1 to 2.
  if (item == nullptr || !item->combo || index < -1 || index >= item->combo->count()) return false;
  item->combo->setCurrentIndex(index);
  return true;
}

// The pointer leads into the bar's own item, so edits take effect directly; it must not be kept
// past RemoveAll.
Menu* ToolBar::GetPopupMenu(int command_id) {
  Item* item = Find(command_id);
  return item == nullptr || item->kind != Kind::kPopup ? nullptr : &item->menu;
}

int ToolBar::TrackPopup(int command_id) {
  Item* item = Find(command_id);
  if (item == nullptr || item->kind != Kind::kPopup || !item->action) return 0;
  auto* bar = static_cast<QToolBar*>(native::WidgetOf(*this));
  QWidget* button = bar->widgetForAction(item->action);
  // The menu opens at the lower left corner of the button, in screen coordinates, or below the bar
  // itself if the action has no widget.
  const QPoint below = button == nullptr ? bar->mapToGlobal(QPoint(0, bar->height()))
                                         : button->mapToGlobal(QPoint(0, button->height()));
  PopupMenu popup(item->menu, frame_);
  const int chosen = popup.Track({below.x(), below.y()});
  // Zero means nothing was chosen, and no command is sent. Otherwise the command carries the id of
  // the menu entry, not that of the popup button.
  if (chosen != 0) SendCommand(chosen, 0);
  return chosen;
}

}  // namespace ui
