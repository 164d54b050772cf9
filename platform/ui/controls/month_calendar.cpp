/*
 * Builds the calendar from a QCalendarWidget with a flat button under it, and turns the user's
 * picks into a notice to the parent. The day that counts as today is kept as a dynamic property of
 * the outer widget; the button's text and the day it picks both come from there. Picks from the
 * days and from the button end in Picked, which SetSelection does not call, so a selection made by
 * the program stays silent. Without a native widget the getters return empty values and the
 * setters change nothing.
 */
#include "platform/ui/controls/month_calendar.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/os/clock.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

constexpr const char* kTodayProperty = "lumivane.today";

QCalendarWidget* Days(const MonthCalendar& control) {
  QWidget* widget = native::WidgetOf(control);
  return widget == nullptr ? nullptr : widget->findChild<QCalendarWidget*>();
}

QPushButton* TodayLine(const MonthCalendar& control) {
  QWidget* widget = native::WidgetOf(control);
  return widget == nullptr ? nullptr : widget->findChild<QPushButton*>();
}

QDate ToQt(const os::CalendarTime& day) { return QDate(day.year, day.month, day.day); }

os::CalendarTime FromQt(const QDate& date) {
  os::CalendarTime day;
  day.year = date.year();
  day.month = date.month();
  day.day = date.day();
  // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves Saturday at
  // 6.
  day.day_of_week = date.dayOfWeek() % 7;
  return day;
}

QDate LocalToday() {
  // The UTC date stands in when the local conversion yields nothing.
  const auto local = os::ToLocalCalendar(os::UtcNow());
  const os::CalendarTime now = local ? *local : os::ToUtcCalendar(os::UtcNow());
  return ToQt(now);
}

}  // namespace

QWidget* MonthCalendar::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* days = new QCalendarWidget(widget);
  days->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  days->setGridVisible(false);
  layout->addWidget(days);
  // Focus given to the outer widget passes to the days, so the arrow keys and Enter reach them.
  widget->setFocusProxy(days);
  auto* today = new QPushButton(widget);
  today->setFlat(true);
  today->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(today);
  widget->setProperty(kTodayProperty, LocalToday());
  days->setSelectedDate(LocalToday());
  today->setText("Today: " + LocalToday().toString("MM/dd/yyyy"));
  // Only clicked and activated are connected, not selectionChanged, which setSelectedDate and the
  // arrow keys also raise.
  QObject::connect(days, &QCalendarWidget::clicked, native::CallbackContext(*this),
                   [this](const QDate& date) { Picked(FromQt(date)); });
  QObject::connect(days, &QCalendarWidget::activated, native::CallbackContext(*this),
                   [this](const QDate& date) { Picked(FromQt(date)); });
  QObject::connect(today, &QPushButton::clicked, native::CallbackContext(*this), [this] { PressToday(); });
  return widget;
}

os::CalendarTime MonthCalendar::GetSelection() const {
  const QCalendarWidget* days = Days(*this);
  return days == nullptr ? os::CalendarTime{} : FromQt(days->selectedDate());
}

bool MonthCalendar::SetSelection(const os::CalendarTime& day) {
  QCalendarWidget* days = Days(*this);
  const QDate date = ToQt(day);
  // A date such as February 30 makes an invalid QDate and is refused before anything changes.
  if (days == nullptr || !date.isValid()) return false;
  days->setSelectedDate(date);
  days->setCurrentPage(date.year(), date.month());
  return true;
}

void MonthCalendar::SetToday(const os::CalendarTime& day) {
  QWidget* widget = native::WidgetOf(*this);
  // The property is stored before the text is set, because GetTodayText reads it back; an invalid
  // day leaves the old one.
  if (widget != nullptr && ToQt(day).isValid()) widget->setProperty(kTodayProperty, ToQt(day));
  if (QPushButton* line = TodayLine(*this)) line->setText(QString::fromStdString(GetTodayText()));
}

os::CalendarTime MonthCalendar::GetToday() const {
  const QWidget* widget = native::WidgetOf(*this);
  return widget == nullptr ? os::CalendarTime{} : FromQt(widget->property(kTodayProperty).toDate());
}

std::string MonthCalendar::GetTodayText() const {
  const QWidget* widget = native::WidgetOf(*this);
  if (widget == nullptr) return {};
  return "Today: " + widget->property(kTodayProperty).toDate().toString("MM/dd/yyyy").toStdString();
}

void MonthCalendar::PressToday() {
  const os::CalendarTime today = GetToday();
  SetSelection(today);
  Picked(today);
}

void MonthCalendar::Picked(const os::CalendarTime& day) {
  NotifyMonthCalendarSelect notice;
  notice.day = day;
  NotifyParent(notice.header, nm::kMonthCalendarSelect);
}

}  // namespace ui
