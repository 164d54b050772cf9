#pragma once

// The hook through which the markup renderer draws the markup items of pop-ups.

#include <functional>
#include <string>

#include "platform/ui/window/geometry.h"

class QPainter;

namespace ui {

// Draws `markup` into `area` (when `painter` is not null) and returns the size it needs at the
// area's width. Installed once by the markup renderer; UI thread.
using PopupMarkupRenderer = std::function<Size(QPainter* painter, const Rect& area, const std::string& markup)>;
void SetPopupMarkupRenderer(PopupMarkupRenderer renderer);
const PopupMarkupRenderer& GetPopupMarkupRenderer();

// The text of markup without its tags and with the basic entities resolved, which is what a
// pop-up shows of a markup item while no renderer is installed.
std::string MarkupPlainText(const std::string& markup);

}  // namespace ui
