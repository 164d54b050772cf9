/*
 * Drives a QComboBox subclass as a list of items addressed by index, and turns the user's actions
 * on it into command codes for the parent. CreateWidget connects the signals and hands the widget
 * a callback for opening, closing and focus; methods that need the widget look it up afresh and do
 * nothing, or return an empty or error result, while there is none. Insertions, removals and
 * selection changes set programmatic_ around the Qt call, which keeps the activated handler quiet.
 * The laid-out height serves as the height of box and list together, while the box itself shows
 * one line.
 */
#include "platform/ui/controls/combo_box.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QIcon>
#include <QPixmap>
#include <QAbstractItemView>
#include <QLineEdit>

#include <algorithm>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/controls/item_search.h"
#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Adds the reports that QComboBox has no signal for: the list opening or closing, and focus gained
// or lost. It also sizes the list to the laid-out height.
class ComboWidget : public QComboBox {
 public:
  ComboWidget(QWidget* parent, std::function<void(int)> notify) : QComboBox(parent), notify_(std::move(notify)) {}
  // The height of the whole box with its list down (0: the toolkit's own list height).
  int dropped_height = 0;
  void showPopup() override {
    // Sent before the list is shown, so items that a handler adds now are in it when it opens.
    notify_(cmd::kComboDropDown);
    QComboBox::showPopup();
    dropped_ = true;
    // The list takes what the laid-out height leaves below the closed box, at least one row.
    if (QWidget* list = view()->window(); list != this->window() && dropped_height > height()) {
      // With a laid-out height of 120 and a closed box of 24 the list gets 96. With 30 only 6
      // would be left, so a 16-pixel row and a 1-pixel top margin raise it to 18.
      const int row = std::max(1, view()->sizeHintForRow(0));
      list->resize(list->width(), std::max(row + 2 * list->contentsMargins().top(), dropped_height - height()));
    }
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    // Qt can call hidePopup with no list open; dropped_ keeps such a call from being reported as a
    // closing.
    if (dropped_) {
      dropped_ = false;
      notify_(cmd::kComboCloseUp);
    }
  }
  bool dropped() const { return dropped_; }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QComboBox::focusInEvent(event);
    notify_(cmd::kComboSetFocus);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QComboBox::focusOutEvent(event);
    if (!dropped_) notify_(cmd::kComboKillFocus);
  }

 private:
  std::function<void(int)> notify_;
  bool dropped_ = false;
};

// ComboWidget declares no Q_OBJECT, so qobject_cast cannot identify it. The result is null while
// the box has no widget, which callers must check.
ComboWidget* Widget(const ComboBox& box) { return dynamic_cast<ComboWidget*>(native::WidgetOf(box)); }

}  // namespace

Rect ComboBox::ShownRect(const Rect& laid_out, QWidget* widget) const {
  // Only the height changes: a box laid out 120 high may show 24, and the 120 stays in
  // laid_out_rect for the list.
  return Rect::FromSize(laid_out.left, laid_out.top, laid_out.Width(), widget->sizeHint().height());
}

void ComboBox::LimitText(int max_chars) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || combo->lineEdit() == nullptr) return;
  // 32767 is QLineEdit's own default limit, restored here for zero and negative values.
  combo->lineEdit()->setMaxLength(max_chars > 0 ? max_chars : 32767);
}

Rect ComboBox::GetDroppedControlRect() const {
  const Rect shown = GetRect();
  // The larger height wins, so a laid-out height below one line still covers the closed box.
  return Rect::FromSize(shown.left, shown.top, shown.Width(), std::max(shown.Height(), laid_out_rect().Height()));
}

QWidget* ComboBox::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  auto* combo = new ComboWidget(parent, native::Guarded(*this, [this](int code) { NotifyCommand(code); }));
  combo->setEditable((style & cs::kDropDownList) == 0);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->dropped_height = laid_out_rect().Height();
  // The line edit exists only once setEditable has made it, so this must come after that call.
  // textEdited reports the user's typing but not setEditText.
  if (combo->isEditable()) {
    combo->setEditText(ToQt(text));
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kComboEditChange); });
  }
  // activated comes with the user's choice even when the same item is picked again.
  QObject::connect(combo, &QComboBox::activated, native::CallbackContext(*this), [this] {
    if (!programmatic_) NotifyCommand(cmd::kComboSelChange);
  });
  return combo;
}

int ComboBox::AddString(std::string_view text) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return kError;
  const QString key = ToQt(text);
  // Without cs::kSort the index is the count, that is, the end. With it, the predicate holds for
  // items that sort at or before the new text, ignoring case.
  const int index = (control_style() & cs::kSort) == 0
                        ? combo->count()
                        : item_search::SortedPosition(combo->count(), [&](int i) {
                            return QString::compare(combo->itemText(i), key, Qt::CaseInsensitive) <= 0;
                          });
  return InsertString(index, text);
}

int ComboBox::InsertString(int index, std::string_view text) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index > combo->count()) return kError;
  if (index < 0) index = combo->count();
  // Read before the insertion, since Qt may move or set the current index during it. With item 2
  // selected, inserting at 1 selects 3, inserting at 3 keeps 2, and no selection stays -1.
  const int selected = combo->currentIndex();
  programmatic_ = true;
  combo->insertItem(index, ToQt(text), QVariant::fromValue<qulonglong>(0));
  // A new item never becomes the selection by itself.
  combo->setCurrentIndex(selected < 0 ? -1 : (selected >= index ? selected + 1 : selected));
  programmatic_ = false;
  return index;
}

int ComboBox::DeleteString(int index) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index < 0 || index >= combo->count()) return kError;
  programmatic_ = true;
  combo->removeItem(index);
  programmatic_ = false;
  return combo->count();
}

void ComboBox::ResetContent() {
  if (ComboWidget* combo = Widget(*this)) {
    programmatic_ = true;
    combo->clear();
    programmatic_ = false;
  }
}

int ComboBox::GetCount() const {
  ComboWidget* combo = Widget(*this);
  return combo == nullptr ? 0 : combo->count();
}

int ComboBox::GetCurSel() const {
  ComboWidget* combo = Widget(*this);
  return combo == nullptr ? kError : combo->currentIndex();
}

int ComboBox::SetCurSel(int index) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index >= combo->count()) return kError;
  programmatic_ = true;
  combo->setCurrentIndex(index < 0 ? -1 : index);
  programmatic_ = false;
  // Clearing the selection also returns kError: SetCurSel(-1) leaves nothing selected and yields
  // -1.
  return index < 0 ? kError : index;
}

std::string ComboBox::GetLBText(int index) const {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index < 0 || index >= combo->count()) return {};
  return combo->itemText(index).toStdString();
}

bool ComboBox::SetItemData(int index, uintptr_t data) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index < 0 || index >= combo->count()) return false;
  combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t ComboBox::GetItemData(int index) const {
  ComboWidget* combo = Widget(*this);
  // A bad index gives 0, the same answer as an item whose data was not set since its insertion.
  if (combo == nullptr || index < 0 || index >= combo->count()) return 0;
  return static_cast<uintptr_t>(combo->itemData(index).toULongLong());
}

bool ComboBox::SetItemImage(int index, const Image& image) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr || index < 0 || index >= combo->count()) return false;
  combo->setItemIcon(index, image.IsNull() ? QIcon() : QIcon(QPixmap::fromImage(native::PixelsOf(image))));
  return true;
}

bool ComboBox::HasItemImage(int index) const {
  ComboWidget* combo = Widget(*this);
  return combo != nullptr && index >= 0 && index < combo->count() && !combo->itemIcon(index).isNull();
}

int ComboBox::FindStringExact(int start_after, std::string_view text) const {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return kError;
  const QString key = ToQt(text);
  return item_search::FindAfter(combo->count(), start_after, [&](int i) {
    return QString::compare(combo->itemText(i), key, Qt::CaseInsensitive) == 0;
  });
}

int ComboBox::SelectString(int start_after, std::string_view text) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return kError;
  const QString key = ToQt(text);
  const int index = item_search::FindAfter(combo->count(), start_after,
                                           [&](int i) { return combo->itemText(i).startsWith(key, Qt::CaseInsensitive); });
  // A failed search must not reach SetCurSel, where a negative index would clear the present
  // selection.
  return index < 0 ? kError : SetCurSel(index);
}

bool ComboBox::IsDroppedDown() const {
  ComboWidget* combo = Widget(*this);
  return combo != nullptr && combo->dropped();
}

void ComboBox::SetDroppedWidth(int width) {
  dropped_width_ = std::max(0, width);
  if (ComboWidget* combo = Widget(*this)) combo->view()->setMinimumWidth(dropped_width_);
}

int ComboBox::GetDroppedWidth() const { return dropped_width_; }

void ComboBox::SetHorizontalScroll(bool scroll) {
  horizontal_scroll_ = scroll;
  if (ComboWidget* combo = Widget(*this)) {
    combo->view()->setHorizontalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  }
}

bool ComboBox::HasHorizontalScroll() const { return horizontal_scroll_; }

Rect ComboBox::GetMonitorRect() const {
  const ComboWidget* combo = Widget(*this);
  QScreen* screen = combo != nullptr && combo->screen() != nullptr ? combo->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->availableGeometry();
  return Rect::FromSize(area.x(), area.y(), area.width(), area.height());
}

void ComboBox::ShowDropDown(bool show) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return;
  if (show) {
    // These calls reach the ComboWidget overrides, so opening and closing from code sends the same
    // codes as the user's doing it.
    combo->showPopup();
  } else {
    combo->hidePopup();
  }
}

std::string ComboBox::GetText() const {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return {};
  return combo->isEditable() ? combo->currentText().toStdString()
                             : (combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString());
}

void ComboBox::SetText(std::string_view text) {
  ComboWidget* combo = Widget(*this);
  if (combo == nullptr) return;
  programmatic_ = true;
  if (combo->isEditable()) {
    combo->setEditText(ToQt(text));
  } else {
    // MatchFixedString compares the whole text ignoring case. With no match findText gives -1,
    // which clears the selection.
    combo->setCurrentIndex(combo->findText(ToQt(text), Qt::MatchFixedString));
  }
  programmatic_ = false;
}

}  // namespace ui
