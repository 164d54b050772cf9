/*
 * Builds an IPv4 address box from four small line edits with dots between them. The fields are
 * found again by object name whenever a method needs them, so the widgets hold the address and the
 * control itself keeps just the allowed ranges, low_ and high_. Typing moves on from field to
 * field through SetFieldFocus, and a finished edit goes through FieldEdited, which tells the
 * parent and then forces the value into its range.
 */
#include "platform/ui/controls/ip_address.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <array>

#include "platform/ui/window/native.h"

namespace ui {

namespace {

// One field of the address. A dot is swallowed and moves on if the field has content; in an empty
// field it does nothing.
class FieldEdit : public QLineEdit {
 public:
  FieldEdit(QWidget* parent, std::function<void()> next) : QLineEdit(parent), next_(std::move(next)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->text() == ".") {
      if (!text().isEmpty()) next_();
      return;
    }
    QLineEdit::keyPressEvent(event);
    // Checked after the base class has inserted the key, so the third digit of "192" is the one
    // that moves on.
    if (text().size() == 3 && event->text().size() == 1 && event->text()[0].isDigit()) next_();
  }

 private:
  std::function<void()> next_;
};

// The entries stay null when there is no widget, so callers test each one before use.
std::array<QLineEdit*, 4> Fields(const IpAddress& control) {
  std::array<QLineEdit*, 4> fields{};
  QWidget* widget = native::WidgetOf(control);
  if (widget == nullptr) return fields;
  for (int i = 0; i < 4; ++i) fields[i] = widget->findChild<QLineEdit*>(QString("field%1").arg(i));
  return fields;
}

}  // namespace

QWidget* IpAddress::CreateWidget(QWidget* parent, std::string_view text, uint32_t) {
  auto* widget = new QWidget(parent);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  std::array<FieldEdit*, 4> fields{};
  for (int i = 0; i < 4; ++i) {
    fields[i] = new FieldEdit(widget, native::Guarded(*this, [this, i] { SetFieldFocus(i + 1 < 4 ? i + 1 : i); }));
    fields[i]->setObjectName(QString("field%1").arg(i));
    fields[i]->setAlignment(Qt::AlignCenter);
    fields[i]->setMaxLength(3);
    fields[i]->setValidator(new QIntValidator(0, 255, fields[i]));
    fields[i]->setFrame(false);
    layout->addWidget(fields[i]);
    if (i < 3) layout->addWidget(new QLabel(".", widget));
    QObject::connect(fields[i], &QLineEdit::textChanged, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kEditChange); });
    QObject::connect(fields[i], &QLineEdit::editingFinished, native::CallbackContext(*this), [this, i] { FieldEdited(i); });
  }
  // The control takes the focus in its first field; Tab stops at each field.
  widget->setFocusProxy(fields[0]);
  // The control as a whole losing the focus (not a move between its fields) is reported as an
  // edit's loss of focus.
  QObject::connect(qApp, &QApplication::focusChanged, native::CallbackContext(*this),
                   [this, widget](QWidget* before, QWidget* now) {
                     const bool was_inside = before != nullptr && widget->isAncestorOf(before);
                     const bool inside = now != nullptr && widget->isAncestorOf(now);
                     if (was_inside && !inside) NotifyCommand(cmd::kEditKillFocus);
                   });
  const QStringList parts = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('.');
  for (int i = 0; i < 4 && !text.empty(); ++i) {
    bool ok = false;
    const int value = i < parts.size() ? parts[i].trimmed().toInt(&ok) : -1;
    if (ok && value >= 0 && value <= 255) fields[i]->setText(QString::number(value));
  }
  return widget;
}

void IpAddress::FieldEdited(int field) {
  QLineEdit* edit = Fields(*this)[field];
  // setText clears the modified flag, so values set by the program are ignored here and just the
  // user's edits are reported.
  if (edit == nullptr || !edit->isModified()) return;
  // Cleared before the parent is told, so another editingFinished during the notification finds
  // nothing new to report.
  edit->setModified(false);
  NotifyIpAddress notice;
  notice.field = field;
  notice.value = edit->text().isEmpty() ? -1 : edit->text().toInt();
  NotifyParent(notice.header, nm::kIpFieldChanged);
  if (notice.value >= 0) {
    // The parent is told before the clamping: with a range of 10 to 20, typing 25 reports 25 and
    // then shows 20. An emptied field is reported as -1 and stays empty.
    const int clamped = std::clamp(notice.value, low_[field], high_[field]);
    edit->setText(QString::number(clamped));
  }
}

// Returns how many fields are filled; a blank one counts as 0 in the address. 10, blank, 0, 1
// gives 0x0A000001 and returns 3.
int IpAddress::GetAddress(uint32_t& address) const {
  address = 0;
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const int value = GetField(i);
    if (value >= 0) ++filled;
    address = (address << 8) | static_cast<uint32_t>(value < 0 ? 0 : value);
  }
  return filled;
}

void IpAddress::SetAddress(uint32_t address) {
  auto fields = Fields(*this);
  for (int i = 0; i < 4; ++i) {
    // The first field takes the highest byte, so 0xC0A80001 shows as 192.168.0.1. The ranges
    // aren't applied here.
    if (fields[i] != nullptr) fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
  }
}

void IpAddress::ClearAddress() {
  for (QLineEdit* field : Fields(*this)) {
    if (field != nullptr) field->clear();
  }
}

bool IpAddress::IsBlank() const {
  for (int i = 0; i < 4; ++i) {
    if (GetField(i) >= 0) return false;
  }
  return true;
}

bool IpAddress::SetFieldRange(int field, int low, int high) {
  // Refusing low > high keeps low_ <= high_ even after the clamping below, which std::clamp in
  // FieldEdited requires. A value already in the field isn't adjusted.
  if (field < 0 || field > 3 || low > high) return false;
  low_[field] = std::clamp(low, 0, 255);
  high_[field] = std::clamp(high, 0, 255);
  return true;
}

void IpAddress::SetFieldFocus(int field) {
  auto fields = Fields(*this);
  if (field < 0 || field > 3 || fields[field] == nullptr) return;
  fields[field]->setFocus();
  // With the content selected, the next digit typed replaces the old value.
  fields[field]->selectAll();
}

// Gives -1 for a blank field, which keeps it distinct from an entered 0.
int IpAddress::GetField(int field) const {
  auto fields = Fields(*this);
  if (field < 0 || field > 3 || fields[field] == nullptr || fields[field]->text().isEmpty()) return -1;
  return fields[field]->text().toInt();
}

std::string IpAddress::GetText() const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(std::max(0, GetField(i)));
  }
  return text;
}

void IpAddress::SetText(std::string_view text) {
  auto fields = Fields(*this);
  const QStringList parts = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('.');
  for (int i = 0; i < 4; ++i) {
    if (fields[i] == nullptr) continue;
    bool ok = false;
    const int value = i < parts.size() ? parts[i].trimmed().toInt(&ok) : -1;
    // Clears the field when its part is missing or invalid, so no old value survives: "10.x.3"
    // leaves 10, blank, 3, blank.
    fields[i]->setText(ok && value >= 0 && value <= 255 ? QString::number(value) : QString());
  }
}

}  // namespace ui
