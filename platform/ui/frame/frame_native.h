#pragma once

// The Qt side of frame windows, for the frame's own sources and the docking panes.

#include <QIcon>
#include <QMainWindow>

#include <cstdint>

namespace ui {

class FrameWindow;
class ImageManager;

namespace native {

// The main window widget of a frame (null before it is created).
QMainWindow* MainWindowOf(const FrameWindow& frame);

// The icon `id` of `images` in its sizes, with the disabled look; an empty icon without one.
QIcon IconOf(const ImageManager* images, uint32_t id);

}  // namespace native
}  // namespace ui
