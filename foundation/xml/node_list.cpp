#include "foundation/xml/node_list.h"

#include <libxml/tree.h>

#include <mutex>
#include <vector>

#include "foundation/xml/document_state.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"

namespace xml {
namespace detail {

// What a list selects and what it found at the document generation it last looked at. Nodes
// are only read while that generation is current, so none of them can have been freed.
struct NodeListState {
  NodeRef context;
  std::string xpath;  // empty: the child nodes of the context node
  std::vector<xmlNode*> nodes;
  uint64_t generation = 0;
  bool evaluated = false;

  // Called under the document's lock.
  void Refresh() {
    DocumentState& state = *context.State();
    if (evaluated && generation == state.Generation()) return;
    nodes.clear();
    if (xpath.empty()) {
      for (xmlNode* child = context.Node()->children; child != nullptr; child = child->next) {
        nodes.push_back(child);
      }
    } else {
      nodes = SelectNodes(state, context.Node(), xpath, false);
    }
    generation = state.Generation();
    evaluated = true;
  }
};

}  // namespace detail

namespace {

std::shared_ptr<detail::NodeListState> MakeState(detail::NodeRef context, std::string_view xpath) {
  auto state = std::make_shared<detail::NodeListState>();
  state->context = std::move(context);
  state->xpath = xpath;
  std::lock_guard lock(state->context.State()->Mutex());
  state->Refresh();
  return state;
}

}  // namespace

XmlNodeList::XmlNodeList(std::shared_ptr<detail::NodeListState> state) : state_(std::move(state)) {}

XmlNodeList XmlNodeList::Query(detail::NodeRef context, std::string_view xpath) {
  if (xpath.empty()) throw XmlError(kResultFail, "an empty XPath expression selects nothing");
  return XmlNodeList(MakeState(std::move(context), xpath));
}

XmlNodeList XmlNodeList::ChildNodes(detail::NodeRef context) {
  return XmlNodeList(MakeState(std::move(context), {}));
}

int XmlNodeList::GetCount() const {
  if (state_ == nullptr) RaiseEmptyHandle("XmlNodeList::GetCount");
  std::lock_guard lock(state_->context.State()->Mutex());
  state_->Refresh();
  return static_cast<int>(state_->nodes.size());
}

XmlElement XmlNodeList::GetItem(int index) const {
  if (state_ == nullptr) RaiseEmptyHandle("XmlNodeList::GetItem");
  std::lock_guard lock(state_->context.State()->Mutex());
  state_->Refresh();
  if (index < 0 || static_cast<size_t>(index) >= state_->nodes.size()) return XmlElement();
  xmlNode* node = state_->nodes[static_cast<size_t>(index)];
  if (node == nullptr) return XmlElement();
  return XmlElement(detail::NodeRef(state_->context.State(), node));
}

bool XmlNodeList::IsEmpty() const {
  if (state_ == nullptr) RaiseEmptyHandle("XmlNodeList::IsEmpty");
  return GetCount() == 0;
}

}  // namespace xml
