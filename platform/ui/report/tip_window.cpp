#include "platform/ui/report/tip_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/window/native.h"

namespace ui {

TipWindow::~TipWindow() { Destroy(); }

bool TipWindow::Create(Window* parent) {
  if (IsCreated()) return false;
  auto* tip = new QWidget(native::OwnerWidgetFor(parent), Qt::ToolTip | Qt::FramelessWindowHint);
  tip->setAttribute(Qt::WA_ShowWithoutActivating);
  tip->setFocusPolicy(Qt::NoFocus);
  tip->setAutoFillBackground(true);
  tip->setBackgroundRole(QPalette::ToolTipBase);
  auto* layout = new QVBoxLayout(tip);
  layout->setContentsMargins(6, 4, 6, 4);
  auto* label = new QLabel(tip);
  label->setObjectName(QStringLiteral("tip"));
  label->setTextFormat(Qt::RichText);
  label->setForegroundRole(QPalette::ToolTipText);
  layout->addWidget(label);
  native::Attach(*this, tip, nullptr, 0, "LumivaneTipWindow");
  tip->hide();
  return true;
}

void TipWindow::SetTip(std::string_view title, std::string_view text) {
  title_ = std::string(title);
  text_ = std::string(text);
  QWidget* tip = native::WidgetOf(*this);
  if (tip == nullptr) return;
  // Both texts are outside text: escaped, never read as rich text.
  const QString body = QString::fromStdString(text_).toHtmlEscaped().replace('\n', QStringLiteral("<br>"));
  const QString html = title_.empty() ? body : QStringLiteral("<b>%1</b><br>%2").arg(QString::fromStdString(title_).toHtmlEscaped(), body);
  tip->findChild<QLabel*>(QStringLiteral("tip"))->setText(html);
  tip->adjustSize();
}

void TipWindow::ShowAt(Point screen) {
  QWidget* tip = native::WidgetOf(*this);
  if (tip == nullptr) return;
  tip->adjustSize();
  tip->move(screen.x, screen.y);
  tip->show();
}

void TipWindow::Hide() {
  if (QWidget* tip = native::WidgetOf(*this)) tip->hide();
}

}  // namespace ui
