/*
 * Load decodes the data into either a list of GIF frames or one still image, and Draw puts the
 * result on the widget's backing image. For an animation Draw takes the first step itself; each
 * OnTimer call then removes the shown frame as its disposal method asks, draws the next one over
 * what remains and sets the timer for that frame's duration. The backing image therefore carries
 * state from frame to frame, and the steps must run in order.
 */
#include "platform/ui/controls/animated_picture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <vector>

#include "platform/ui/controls/gif_frames.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Holds the composed picture between paints, so a repaint only copies it and never advances the
// animation.
class Surface : public QWidget {
 public:
  explicit Surface(QWidget* parent) : QWidget(parent) {}
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

}  // namespace

// After a successful Load either still or frames is filled, not both; frames being non-empty is
// what makes the picture animated. current is -1 until a first frame is drawn.
struct AnimatedPicture::Player {
  struct Frame {
    QImage image;
    GifFrame info;
  };
  QColor background;
  QImage still;
  std::vector<Frame> frames;
  Size size;
  int current = -1;
  bool playing = false;
  QImage saved;  // what lay under a frame of disposal method 3

  bool loaded() const { return !still.isNull() || !frames.empty(); }
};

AnimatedPicture::AnimatedPicture() : player_(std::make_unique<Player>()) {}

// Destroy runs while player_ still exists, since OnDestroy calls Stop, which writes to it.
AnimatedPicture::~AnimatedPicture() { Destroy(); }

QWidget* AnimatedPicture::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* surface = new Surface(parent);
  player_->background = QApplication::palette().color(QPalette::Button);
  return surface;
}

bool AnimatedPicture::Load(std::span<const uint8_t> data) {
  UnLoad();
  Player& p = *player_;
  // UnLoad has just replaced the whole Player, background included, so the colour is read again.
  p.background = QApplication::palette().color(QPalette::Button);
  const auto gif = SplitGif(data);
  if (gif && !gif->frames.empty()) {
    for (const GifFrame& info : gif->frames) {
      QImage image;
      // A frame that does not decode is left out, as the rest still animate.
      if (image.loadFromData(info.data.data(), static_cast<int>(info.data.size()), "GIF")) {
        p.frames.push_back({image.convertToFormat(QImage::Format_ARGB32_Premultiplied), info});
      }
    }
    if (p.frames.empty()) return false;
    p.size = {gif->width, gif->height};
  } else {
    // Data that starts with GIF but could not be split is refused here instead of being tried as a
    // still picture. A GIF that splits but lists no frames goes on and keeps its logical screen
    // size.
    if (data.size() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && !gif) return false;
    QImage image;
    if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) return false;
    p.still = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    p.size = gif ? Size{gif->width, gif->height} : Size{image.width(), image.height()};
  }
  if (auto* surface = dynamic_cast<Surface*>(native::WidgetOf(*this))) {
    surface->resize(p.size.width, p.size.height);
    surface->image = QImage(p.size.width, p.size.height, QImage::Format_ARGB32_Premultiplied);
    surface->image.fill(p.background);
    surface->update();
  }
  return true;
}

bool AnimatedPicture::Draw() {
  Player& p = *player_;
  auto* surface = dynamic_cast<Surface*>(native::WidgetOf(*this));
  if (!p.loaded() || surface == nullptr) return false;
  if (!p.frames.empty()) {
    if (p.playing) return false;
    p.playing = true;
    // With -1 OnTimer has no earlier frame to dispose of and moves on to frame 0.
    p.current = -1;
    // Called directly so that the first frame appears at once; this call also sets the timer for
    // the second.
    OnTimer(kFrameTimer);
    return false;
  }
  QPainter painter(&surface->image);
  painter.drawImage(QRect(0, 0, p.size.width, p.size.height), p.still);
  surface->update();
  return true;
}

void AnimatedPicture::OnTimer(uintptr_t timer_id) {
  Player& p = *player_;
  auto* surface = dynamic_cast<Surface*>(native::WidgetOf(*this));
  if (timer_id != kFrameTimer || !p.playing || surface == nullptr) return;
  QPainter painter(&surface->image);
  if (p.current >= 0) {
    const GifFrame& shown = p.frames[p.current].info;
    const QRect area(shown.left, shown.top, shown.width, shown.height);
    if (shown.disposal == 2) painter.fillRect(area, p.background);
    if (shown.disposal == 3 && !p.saved.isNull()) {
      // Source mode replaces the pixels, alpha included; the default mode would blend the saved
      // ones over the frame being removed.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(area.topLeft(), p.saved);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
  p.current = p.current + 1;
  // With three frames, current goes from 2 to 3 and wraps to 0; each new loop starts on a cleared
  // background.
  if (p.current >= static_cast<int>(p.frames.size())) {
    p.current = 0;
    painter.fillRect(surface->image.rect(), p.background);
  }
  const Player::Frame& next = p.frames[p.current];
  const QRect area(next.info.left, next.info.top, next.info.width, next.info.height);
  // Has to be copied before the frame is drawn, as it is what method 3 puts back on the next step.
  p.saved = next.info.disposal == 3 ? surface->image.copy(area) : QImage();
  // The decoder gives either the whole logical screen (the frame's pixels at its place) or
  // the frame alone.
  const bool whole_screen = next.image.width() == p.size.width && next.image.height() == p.size.height;
  // For a 20x10 frame at (5,5) on a 100x80 screen, a whole-screen image is read from (5,5), a
  // frame-only image from (0,0).
  painter.drawImage(area, next.image, whole_screen ? area : next.image.rect());
  painter.end();
  surface->update();
  // Set anew on each step because every frame has its own duration.
  SetTimer(kFrameTimer, GifFrameDurationMs(next.info));
}

// The frames and the last composed image stay, so the picture remains visible; a later Draw starts
// again from frame 0.
void AnimatedPicture::Stop() {
  player_->playing = false;
  KillTimer(kFrameTimer);
}

void AnimatedPicture::UnLoad() {
  // Stops the timer before the frames go, so that no later step indexes an empty list.
  Stop();
  *player_ = Player{};
  if (auto* surface = dynamic_cast<Surface*>(native::WidgetOf(*this))) {
    surface->image = QImage();
    surface->update();
  }
}

void AnimatedPicture::OnDestroy() { Stop(); }

Size AnimatedPicture::GetSize() const { return player_->size; }
bool AnimatedPicture::IsAnimated() const { return !player_->frames.empty(); }
bool AnimatedPicture::IsPlaying() const { return player_->playing; }
// A still picture counts as one frame, though CurrentFrame stays -1 for it.
int AnimatedPicture::FrameCount() const {
  return player_->frames.empty() ? (player_->still.isNull() ? 0 : 1) : static_cast<int>(player_->frames.size());
}
int AnimatedPicture::CurrentFrame() const { return player_->current; }

}  // namespace ui
