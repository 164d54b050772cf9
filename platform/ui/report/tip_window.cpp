/*
 * Builds a frameless tool-tip widget holding one rich-text label and fills it from stored texts,
 * margins, spacing and colours. The setters for margins, spacing and colours just store values;
 * ApplyLook turns the whole state into widget settings and markup, and runs from Create, SetTip
 * and ShowAt. A single window timer, started by ShowAt and stopped by Hide, ends a tip shown for a
 * limited time.
 */
#include "platform/ui/report/tip_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/ui/window/native.h"

namespace ui {
namespace {

constexpr uintptr_t kHideTimer = 1;

QColor ToQColor(Color color) { return QColor(color.red, color.green, color.blue); }

}  // namespace

// Destroying the window here, and not in the base destructor, means that TipWindow's members and
// overrides still exist while it goes.
TipWindow::~TipWindow() { Destroy(); }

bool TipWindow::Create(Window* parent) {
  if (IsCreated()) return false;
  auto* tip = new QWidget(native::OwnerWidgetFor(parent), Qt::ToolTip | Qt::FramelessWindowHint);
  tip->setAttribute(Qt::WA_ShowWithoutActivating);
  tip->setFocusPolicy(Qt::NoFocus);
  tip->setAutoFillBackground(true);
  tip->setBackgroundRole(QPalette::ToolTipBase);
  auto* layout = new QVBoxLayout(tip);
  auto* label = new QLabel(tip);
  label->setObjectName(QStringLiteral("tip"));
  label->setTextFormat(Qt::RichText);
  label->setForegroundRole(QPalette::ToolTipText);
  layout->addWidget(label);
  // ApplyLook finds the widget through this window, so it has to be attached first. Values set
  // before Create are picked up here.
  native::Attach(*this, tip, nullptr, 0, "LumivaneTipWindow");
  ApplyLook();
  tip->hide();
  return true;
}

void TipWindow::SetMargins(int horizontal, int vertical) {
  margin_x_ = horizontal;
  margin_y_ = vertical;
}

void TipWindow::SetLineSpacing(int pixels) { line_spacing_ = pixels; }

void TipWindow::SetColors(Color text, Color background) {
  colored_ = true;
  text_color_ = text;
  background_ = background;
}

void TipWindow::ApplyLook() {
  QWidget* tip = native::WidgetOf(*this);
  // Without a widget the stored values simply wait for Create.
  if (tip == nullptr) return;
  tip->layout()->setContentsMargins(margin_x_, margin_y_, margin_x_, margin_y_);
  if (colored_) {
    QPalette palette = tip->palette();
    palette.setColor(QPalette::ToolTipBase, ToQColor(background_));
    palette.setColor(QPalette::ToolTipText, ToQColor(text_color_));
    tip->setPalette(palette);
    // The label gets the palette too, since it draws the text while the tip draws the background.
    tip->findChild<QLabel*>(QStringLiteral("tip"))->setPalette(palette);
  }
  // Both texts are outside text: escaped, never read as rich text. Each line is a paragraph of
  // its own, so that the spacing shows between the title and the text and between the lines.
  QString html;
  const auto paragraph = [&](const QString& line, bool bold) {
    const QString escaped = line.toHtmlEscaped();
    // The line is put in by the last arg call, so a "%1" inside a tip's text is not taken for a
    // placeholder.
    html += QStringLiteral("<p style=\"margin:0; margin-bottom:%1px\">%2</p>")
                .arg(line_spacing_)
                .arg(bold ? QStringLiteral("<b>%1</b>").arg(escaped) : escaped);
  };
  if (!title_.empty()) paragraph(QString::fromStdString(title_), true);
  for (const QString& line : QString::fromStdString(text_).split('\n')) paragraph(line, false);
  tip->findChild<QLabel*>(QStringLiteral("tip"))->setText(html);
  tip->adjustSize();
}

void TipWindow::SetTip(std::string_view title, std::string_view text) {
  title_ = std::string(title);
  text_ = std::string(text);
  ApplyLook();
}

void TipWindow::ShowAt(Point screen, uint32_t hide_after_ms) {
  QWidget* tip = native::WidgetOf(*this);
  if (tip == nullptr) return;
  ApplyLook();
  tip->move(screen.x, screen.y);
  tip->show();
  if (hide_after_ms > 0) {
    SetTimer(kHideTimer, hide_after_ms);
  } else {
    // Stops the timer of an earlier timed showing, which would otherwise hide this one.
    KillTimer(kHideTimer);
  }
}

void TipWindow::Hide() {
  KillTimer(kHideTimer);
  if (QWidget* tip = native::WidgetOf(*this)) tip->hide();
}

void TipWindow::OnTimer(uintptr_t timer_id) {
  if (timer_id == kHideTimer) {
    // Hide also kills the timer, so it fires once per showing.
    Hide();
    return;
  }
  Window::OnTimer(timer_id);
}

}  // namespace ui
