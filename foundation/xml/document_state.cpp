/*
 * Adds handle counts to libxml2 nodes: holds_ maps a node to its number of handles, and detached_
 * holds the roots of subtrees outside the document. A detached subtree is freed as a whole once
 * the last handle inside it goes, and the destructor frees whatever remains. Callers hold the
 * document's mutex throughout.
 */
#include "foundation/xml/document_state.h"

#include <libxml/tree.h>


namespace xml::detail {
namespace {

xmlNode* TopOf(xmlNode* node) {
  while (node->parent != nullptr) node = node->parent;
  return node;
}

}  // namespace

DocumentState::DocumentState(xmlDoc* doc) : doc_(doc) {}

DocumentState::~DocumentState() {
  // Detached nodes go before the document, since libxml2 looks at the node's document and its
  // dictionary while freeing them.
  for (xmlNode* root : detached_) {
    if (root->type == XML_ATTRIBUTE_NODE) {
      xmlFreeProp(reinterpret_cast<xmlAttr*>(root));
    } else {
      xmlFreeNode(root);
    }
  }
  xmlFreeDoc(doc_);
}

void DocumentState::Retain(xmlNode* node) { ++holds_[node]; }

void DocumentState::Release(xmlNode* node) {
  auto it = holds_.find(node);
  if (it == holds_.end()) return;
  if (--it->second > 0) return;
  holds_.erase(it);
  xmlNode* root = TopOf(node);
  // With handles on a detached element and its child, releasing the element frees nothing;
  // releasing the child then frees both.
  if (detached_.count(root) != 0 && !IsHeldWithin(root)) FreeDetached(root);
}

bool DocumentState::IsHeldWithin(xmlNode* root) const {
  for (const auto& [node, count] : holds_) {
    if (TopOf(node) == root) return true;
  }
  return false;
}

void DocumentState::FreeDetached(xmlNode* root) {
  detached_.erase(root);
  NoteChange();
  if (root->type == XML_ATTRIBUTE_NODE) {
    xmlFreeProp(reinterpret_cast<xmlAttr*>(root));
  } else {
    xmlFreeNode(root);
  }
}

void DocumentState::Detach(xmlNode* node) {
  xmlUnlinkNode(node);
  NoteChange();
  if (node->type == XML_ELEMENT_NODE) {
    // Namespace declarations of former ancestors must not be referred to once those are gone.
    xmlReconciliateNs(doc_, node);
  } else if (node->type == XML_ATTRIBUTE_NODE) {
    reinterpret_cast<xmlAttr*>(node)->ns = nullptr;
  }
  detached_.insert(node);
  if (!IsHeldWithin(node)) FreeDetached(node);
}

void DocumentState::AdoptDetached(xmlNode* node) { detached_.insert(node); }

void DocumentState::Reattach(xmlNode* node) { detached_.erase(node); }

}  // namespace xml::detail
