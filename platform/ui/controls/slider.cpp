/*
 * Turns QSlider signals into the scroll messages a parent window expects. Actions pass through
 * ScrollCode and then Report, which calls the parent's WindowProc directly, so the handler has run
 * before Report returns. Step triggers the same Qt actions and so takes the same path, while
 * SetPos changes the value silently. The range, position and page size are held by the QSlider.
 */
#include "platform/ui/controls/slider.h"

#include <QSlider>

#include "platform/ui/window/native.h"

namespace ui {

namespace {
QSlider* Widget(const Slider& slider) { return qobject_cast<QSlider*>(native::WidgetOf(slider)); }

// Adding to the value maps to the "down" codes, since positions grow downwards as in a scroll bar.
// An action without a code gives -1, which the caller drops.
int ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return scroll::kLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scroll::kLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scroll::kPageDown;
    case QAbstractSlider::SliderPageStepSub: return scroll::kPageUp;
    case QAbstractSlider::SliderToMinimum: return scroll::kTop;
    case QAbstractSlider::SliderToMaximum: return scroll::kBottom;
    case QAbstractSlider::SliderMove: return scroll::kThumbTrack;
    default: return -1;
  }
}
}  // namespace

QWidget* Slider::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* slider = new QSlider((style & cs::kVertical) != 0 ? Qt::Vertical : Qt::Horizontal, parent);
  slider->setRange(0, 100);
  slider->setPageStep(20);
  if ((style & cs::kVertical) != 0) {
    // A vertical track bar has its low end at the top, as a scroll bar does.
    slider->setInvertedAppearance(true);
    // Inverts keys and wheel as well, so that they agree with the flipped appearance.
    slider->setInvertedControls(true);
  }
  if ((style & cs::kAutoTicks) != 0) slider->setTickPosition(QSlider::TicksBelow);
  // The signal comes before the value is set, with the slider's position already moved: report
  // that position at once, as the platform's scroll messages do.
  QObject::connect(slider, &QSlider::actionTriggered, native::CallbackContext(*this), [this, slider](int action) {
    const int code = ScrollCode(action);
    if (code < 0) return;
    Report(code, slider->sliderPosition());
    // A step or jump is complete at once, so its end of tracking follows directly. A drag goes on
    // until sliderReleased reports its end.
    if (code != scroll::kThumbTrack) Report(scroll::kEndTrack, slider->sliderPosition());
  });
  QObject::connect(slider, &QSlider::sliderReleased, native::CallbackContext(*this), [this] {
    // With Qt's default tracking the value has followed the thumb during the drag, so GetPos gives
    // the final position here.
    Report(scroll::kThumbPosition, GetPos());
    Report(scroll::kEndTrack, GetPos());
  });
  return slider;
}

void Slider::Report(int scroll_code, int position) {
  Window* target = parent();
  if (target == nullptr) return;
  const uint32_t message = (control_style() & cs::kVertical) != 0 ? msg::kVScroll : msg::kHScroll;
  // The slider's handle goes along so the parent can tell which control moved.
  target->WindowProc(message, MakeParam(scroll_code, position), static_cast<intptr_t>(handle()));
}

void Slider::SetRange(int low, int high) {
  if (QSlider* slider = Widget(*this)) slider->setRange(low, high);
}
int Slider::GetRangeMin() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->minimum(); }
int Slider::GetRangeMax() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->maximum(); }
void Slider::SetPos(int position) {
  if (QSlider* slider = Widget(*this)) {
    // Keeps setValue from emitting valueChanged; signals come back when the blocker leaves scope.
    // Qt bounds the value to the range.
    const QSignalBlocker quiet(slider);
    slider->setValue(position);
  }
}
int Slider::GetPos() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->value(); }
void Slider::SetTicFreq(int frequency) {
  if (QSlider* slider = Widget(*this)) slider->setTickInterval(frequency);
}
void Slider::SetPageSize(int size) {
  if (QSlider* slider = Widget(*this)) slider->setPageStep(size);
}

// Uses triggerAction because it emits actionTriggered, which setValue does not. From 5 with page
// size 5, kPageUp reports position 0 and then kEndTrack with 0. Thumb codes and unknown codes do
// nothing.
void Slider::Step(int scroll_code) {
  QSlider* slider = Widget(*this);
  if (slider == nullptr) return;
  switch (scroll_code) {
    case scroll::kLineDown: slider->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case scroll::kLineUp: slider->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case scroll::kPageDown: slider->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case scroll::kPageUp: slider->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case scroll::kTop: slider->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case scroll::kBottom: slider->triggerAction(QAbstractSlider::SliderToMaximum); break;
    default: break;
  }
}

}  // namespace ui
