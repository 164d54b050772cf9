/*
 * Shows a text with its mnemonic marks removed, or a plain sunken line. The control keeps the text
 * as given and hands the label a stripped copy, both on creation and in SetText. With cs::kNotify
 * the label carries a callback that turns a left click into a command to the parent.
 */
#include "platform/ui/controls/static_text.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include "platform/ui/window/native.h"

namespace ui {

namespace {

class ClickableLabel : public QLabel {
 public:
  ClickableLabel(QWidget* parent, std::function<void()> clicked)
      : QLabel(parent), clicked_(std::move(clicked)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the label cancels the click; an empty callback means the control does not
    // notify.
    if (event->button() == Qt::LeftButton && clicked_ && rect().contains(event->position().toPoint())) {
      clicked_();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> clicked_;
};

}  // namespace

// Scans once and skips the second mark of a pair, so "Save && exit" gives "Save & exit". A lone
// mark at the end is dropped as well: "a&" gives "a".
std::string StripMnemonics(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}

QWidget* StaticText::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  text_ = std::string(text);
  if ((style & cs::kEtchedLine) != 0) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
  }
  std::function<void()> clicked;
  if ((style & cs::kNotify) != 0) clicked = native::Guarded(*this, [this] { NotifyCommand(cmd::kStaticClicked); });
  auto* label = new ClickableLabel(parent, std::move(clicked));
  // Keeps Qt from reading markup in the text as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap((style & (cs::kCenter | cs::kRight)) == 0);
  Qt::Alignment alignment = Qt::AlignTop;
  if ((style & cs::kCenter) != 0) {
    alignment |= Qt::AlignHCenter;
  } else if ((style & cs::kRight) != 0) {
    alignment |= Qt::AlignRight;
  } else {
    alignment |= Qt::AlignLeft;
  }
  label->setAlignment(alignment);
  if ((style & cs::kBorder) != 0) label->setFrameShape(QFrame::Box);
  label->setText(QString::fromStdString(StripMnemonics(text)));
  return label;
}

std::string StaticText::GetText() const { return text_; }

void StaticText::SetText(std::string_view text) {
  text_ = std::string(text);
  // An etched line is a QFrame but no QLabel, so the cast gives null and just text_ changes.
  if (auto* label = qobject_cast<QLabel*>(native::WidgetOf(*this))) {
    label->setText(QString::fromStdString(StripMnemonics(text)));
  }
}

}  // namespace ui
