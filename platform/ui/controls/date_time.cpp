/*
 * Wraps a QDateTimeEdit as a picker whose value travels as calendar fields, through ToQt on the
 * way in and FromQt on the way out. A change by the user goes to the parent as a notification;
 * SetTime sets programmatic_ around its own change so that the same handler stays silent.
 */
#include "platform/ui/controls/date_time.h"

#include <QDateTimeEdit>

#include "platform/ui/window/native.h"

namespace ui {

namespace {
QDateTimeEdit* Widget(const DateTime& control) { return qobject_cast<QDateTimeEdit*>(native::WidgetOf(control)); }

QDateTime ToQt(const os::CalendarTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

os::CalendarTime FromQt(const QDateTime& value) {
  os::CalendarTime t;
  t.year = value.date().year();
  t.month = value.date().month();
  t.day = value.date().day();
  // Qt counts Monday as 1 up to Sunday as 7; the remainder makes Sunday 0 and leaves Saturday at
  // 6.
  t.day_of_week = value.date().dayOfWeek() % 7;
  t.hour = value.time().hour();
  t.minute = value.time().minute();
  t.second = value.time().second();
  return t;
}
}  // namespace

std::string ToolkitDateFormat(std::string_view picture) {
  std::string out;
  for (size_t i = 0; i < picture.size(); ++i) {
    // The pair is tested before the single letter so that it becomes one marker: "hh:mm tt" gives
    // "hh:mm AP", while "hh:mm t" gives "hh:mm A".
    if (picture.compare(i, 2, "tt") == 0) {
      out += "AP";
      ++i;
    } else if (picture[i] == 't') {
      out += 'A';
    } else {
      out += picture[i];
    }
  }
  return out;
}

QWidget* DateTime::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* edit = new QDateTimeEdit(parent);
  const bool time = (style & cs::kTimeFormat) != 0;
  edit->setDisplayFormat(time ? "HH:mm:ss" : "yyyy-MM-dd");
  edit->setCalendarPopup(!time);
  edit->setDateTime(QDateTime::currentDateTime());
  // Connected after the initial value is set, so creating the picker reports no change.
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, native::CallbackContext(*this), [this](const QDateTime& value) {
    if (programmatic_) return;
    NotifyDateTimeChange notice;
    notice.time = FromQt(value);
    NotifyParent(notice.header, nm::kDateTimeChange);
  });
  return edit;
}

os::CalendarTime DateTime::GetTime() const {
  QDateTimeEdit* edit = Widget(*this);
  return edit == nullptr ? os::CalendarTime{} : FromQt(edit->dateTime());
}

bool DateTime::SetTime(const os::CalendarTime& time) {
  QDateTimeEdit* edit = Widget(*this);
  const QDateTime value = ToQt(time);
  // A date such as 30 February converts to an invalid value and is refused before the widget is
  // touched.
  if (edit == nullptr || !value.isValid()) return false;
  // setDateTime emits dateTimeChanged before it returns, so the flag has to cover only this call.
  programmatic_ = true;
  edit->setDateTime(value);
  programmatic_ = false;
  return true;
}

void DateTime::SetFormat(std::string_view format) {
  if (QDateTimeEdit* edit = Widget(*this)) edit->setDisplayFormat(QString::fromStdString(ToolkitDateFormat(format)));
}

void DateTime::SetRange(const os::CalendarTime& earliest, const os::CalendarTime& latest) {
  if (QDateTimeEdit* edit = Widget(*this)) edit->setDateTimeRange(ToQt(earliest), ToQt(latest));
}

std::string DateTime::GetText() const {
  QDateTimeEdit* edit = Widget(*this);
  return edit == nullptr ? std::string() : edit->text().toStdString();
}

}  // namespace ui
