/*
 * Turns a list of nodes into one markup page and shows it. SetNodes measures the client area, has
 * LayOutInterfacesDrawNodes fill in the boxes, keeps the nodes, then writes a bordered text block
 * for each from NodeText. The boxes follow the client size at the moment of the call, so the
 * window needs its size before SetNodes runs.
 */
#include "console/wizards/controls/partners/interfaces_draw_control.h"

#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr int kMargin = 30;
constexpr int kBoxWidth = 210;
constexpr int kBoxHeight = 100;
constexpr int kTextInset = 3;

}  // namespace

void LayOutInterfacesDrawNodes(std::vector<InterfacesDrawNode>& nodes, int width, int height) {
  const int count = static_cast<int>(nodes.size());
  if (count == 0) return;
  const int rows = (count + 1) / 2;
  // A single row has no gap, so the divisor is held at 1 and the result goes unused, as i / 2
  // stays 0. With 3 nodes and height 400, the gap is 400 - 200 - 60 = 140 and node 2 spans 270 to
  // 370.
  const int gaps = rows - 1 > 0 ? rows - 1 : 1;
  const int gap = (height - kBoxHeight * rows - 2 * kMargin) / gaps;
  for (int i = 0; i < count; ++i) {
    const int left = i % 2 == 0 ? kMargin : width - 2 * kMargin - kBoxWidth + kMargin;
    const int top = kMargin + (i / 2) * (kBoxHeight + gap);
    nodes[i].box = ui::Rect{left, top, left + kBoxWidth, top + kBoxHeight};
  }
}

std::string CInterfacesDrawControl::NodeText(const InterfacesDrawNode& node) {
  std::string text = "Host: " + node.host;
  switch (node.type) {
    case '1':
      return text + "\r\nType: Synchronous";
    case '2':
      return text + "\r\nType: Asynchronous";
    case '4':
      return text + "\r\nType: Heartbeat";
    case '8':
      return text + "\r\nType: Witness";
    default:
      return text;
  }
}

void CInterfacesDrawControl::SetNodes(std::vector<InterfacesDrawNode> nodes) {
  const ui::Size client = GetClientSize();
  LayOutInterfacesDrawNodes(nodes, client.width, client.height);
  nodes_ = std::move(nodes);
  std::string markup = "<Page><Border Background='#FFFFFF' BorderBrush='#B4B4B4' BorderThickness='1'><Canvas>";
  for (const InterfacesDrawNode& node : nodes_) {
    std::string lines;
    std::string text = NodeText(node);
    for (size_t at = 0; at != std::string::npos;) {
      const size_t end = text.find("\r\n", at);
      if (!lines.empty()) lines += "<LineBreak/>";
      // Each line is escaped on its own, so the break tags between lines stay markup.
      lines += ui::markup::EscapeText(text.substr(at, end == std::string::npos ? end : end - at));
      at = end == std::string::npos ? end : end + 2;
    }
    // The frame stands one pixel inside the window's own frame, so the box lands on its place.
    markup += FormatText(
        "<Border Canvas.Left='%d' Canvas.Top='%d' Width='%d' Height='%d' BorderBrush='#0172C6' "
        "BorderThickness='1'><TextBlock Margin='%d' Background='#FFFFFF' HorizontalAlignment='Left' "
        "VerticalAlignment='Top'>",
        node.box.left - 1, node.box.top - 1, node.box.Width(), node.box.Height(), kTextInset - 1);
    // Appended after formatting, so a percent sign in a host name is not read as a format
    // directive.
    markup += lines + "</TextBlock></Border>";
  }
  markup += "</Canvas></Border></Page>";
  SetMarkupText(markup);
}
