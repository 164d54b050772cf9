#pragma once

#include <string>
#include <vector>

#include "console/pages/controls/markup_static.h"
#include "platform/ui/window/geometry.h"

// One node of the drawing: its host, type code, id and the box it is drawn in (client pixels;
// empty until laid out). A plain value.
struct InterfacesDrawNode {
  std::string host;
  char type = '0';
  std::string id;
  ui::Rect box;
};

// Lays the boxes out in pairs, node 0 top left, 30 pixels from every edge of a `width` x
// `height` area, each 210 x 100, the rows spread over the height (their gap may be negative).
void LayOutInterfacesDrawNodes(std::vector<InterfacesDrawNode>& nodes, int width, int height);

// The picture of a mirrored device's nodes: a white area in a grey frame with one blue-framed
// box per node naming its host and its node type. Drawn as markup (every host name escaped).
// User-interface thread.
class CInterfacesDrawControl : public MarkupStatic {
 public:
  // Lays the nodes out over the window's client area and shows them.
  void SetNodes(std::vector<InterfacesDrawNode> nodes);
  const std::vector<InterfacesDrawNode>& GetNodes() const { return nodes_; }
  // "Host: <host>" and, for a known type, its line ("Type: Synchronous", ...).
  static std::string NodeText(const InterfacesDrawNode& node);

 private:
  std::vector<InterfacesDrawNode> nodes_;
};
