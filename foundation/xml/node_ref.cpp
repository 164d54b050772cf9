/*
 * Keeps a node's hold count in step with the handles on it: constructing from a node or copying
 * retains, Reset and destruction release, and moving passes the hold on without touching the
 * count. Node and state are either both set or both null.
 */
#include "foundation/xml/node_ref.h"

#include <libxml/tree.h>

#include <mutex>
#include <utility>

#include "foundation/xml/document_state.h"

namespace xml::detail {

NodeRef::NodeRef(std::shared_ptr<DocumentState> state, xmlNode* node)
    : state_(std::move(state)), node_(node) {
  if (node_ == nullptr) {
    state_.reset();
    return;
  }
  std::lock_guard lock(state_->Mutex());
  state_->Retain(node_);
}

NodeRef::NodeRef(const NodeRef& other) : state_(other.state_), node_(other.node_) {
  if (node_ == nullptr) return;
  std::lock_guard lock(state_->Mutex());
  state_->Retain(node_);
}

NodeRef::NodeRef(NodeRef&& other) noexcept
    : state_(std::move(other.state_)), node_(std::exchange(other.node_, nullptr)) {}

NodeRef& NodeRef::operator=(const NodeRef& other) {
  // The temporary retains the new node before the move assignment releases the old one.
  if (this != &other) *this = NodeRef(other);
  return *this;
}

NodeRef& NodeRef::operator=(NodeRef&& other) noexcept {
  if (this != &other) {
    Reset();
    state_ = std::move(other.state_);
    node_ = std::exchange(other.node_, nullptr);
  }
  return *this;
}

NodeRef::~NodeRef() { Reset(); }

void NodeRef::Reset() {
  if (node_ != nullptr) {
    std::lock_guard lock(state_->Mutex());
    state_->Release(node_);
  }
  node_ = nullptr;
  // Dropped only after the lock's scope has ended, since this may be the last owner of the state
  // and so of the mutex.
  state_.reset();
}

}  // namespace xml::detail
