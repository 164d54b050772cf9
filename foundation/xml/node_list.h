#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/xml/element.h"

namespace xml {

namespace detail {
struct NodeListState;
}

// A handle on the nodes that a query selected (or on an element's child nodes). The list is
// live: after the document changed it answers as the query would answer now.
//
// Copies share the list. GetCount, GetItem and IsEmpty raise XmlError (kResultInvalidPointer) on
// an empty handle; IsValid never raises. Thread safety as for XmlElement.
class XmlNodeList {
 public:
  XmlNodeList() = default;
  // Internal: the nodes that `xpath` selects relative to the node of `context` (raises XmlError
  // for an invalid expression), and the child nodes of that node.
  static XmlNodeList Query(detail::NodeRef context, std::string_view xpath);
  static XmlNodeList ChildNodes(detail::NodeRef context);

  int GetCount() const;
  // The node at `index` as an element: empty for a node that is no element and for an index
  // outside 0..count-1.
  XmlElement GetItem(int index) const;
  bool IsEmpty() const;
  bool IsValid() const { return state_ != nullptr; }

 private:
  explicit XmlNodeList(std::shared_ptr<detail::NodeListState> state);

  std::shared_ptr<detail::NodeListState> state_;
};

}  // namespace xml
