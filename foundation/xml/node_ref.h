#pragma once

#include <memory>

struct _xmlNode;

namespace xml::detail {

class DocumentState;

// A counted hold on one node of a document (or on the document node itself), the common part of
// XmlElement and XmlAttribute. Empty when it holds nothing.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(std::shared_ptr<DocumentState> state, _xmlNode* node);
  NodeRef(const NodeRef& other);
  NodeRef(NodeRef&& other) noexcept;
  NodeRef& operator=(const NodeRef& other);
  NodeRef& operator=(NodeRef&& other) noexcept;
  ~NodeRef();

  bool IsEmpty() const { return node_ == nullptr; }
  _xmlNode* Node() const { return node_; }
  const std::shared_ptr<DocumentState>& State() const { return state_; }
  void Reset();

 private:
  std::shared_ptr<DocumentState> state_;
  _xmlNode* node_ = nullptr;
};

}  // namespace xml::detail
