#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

struct _xmlDoc;
struct _xmlNode;

namespace xml::detail {

// One parsed or built document of the XML layer, shared by every handle on it or on one of its
// nodes (internal to the XML layer).
//
// Emulates what the handles need of a reference-counted DOM over a tree that has no counts of
// its own: it counts the handles held on each node, keeps nodes that were taken out of the tree
// alive while a handle holds them or something below them, and frees them when the last such
// handle goes. Its generation number changes with every change of the tree, so that node lists
// know when to look again.
//
// Thread safety: every member is used under `mutex`, which every operation of the layer on the
// document holds; so handles on one document may be used on several threads at once.
class DocumentState {
 public:
  // Takes ownership of `doc` (not null).
  explicit DocumentState(_xmlDoc* doc);
  ~DocumentState();
  DocumentState(const DocumentState&) = delete;
  DocumentState& operator=(const DocumentState&) = delete;

  std::recursive_mutex& Mutex() { return mutex_; }
  _xmlDoc* Doc() const { return doc_; }
  uint64_t Generation() const { return generation_; }
  void NoteChange() { ++generation_; }

  // A handle starts or stops holding `node`.
  void Retain(_xmlNode* node);
  void Release(_xmlNode* node);

  // Takes `node` (an element, attribute or other child node) out of its tree. It stays alive
  // while a handle holds it or one of its descendants, else it is freed at once.
  void Detach(_xmlNode* node);
  // Registers a node that was made outside every tree (a clone).
  void AdoptDetached(_xmlNode* node);
  // `node`, a detached root, is about to be linked into a tree again.
  void Reattach(_xmlNode* node);

 private:
  bool IsHeldWithin(_xmlNode* root) const;
  void FreeDetached(_xmlNode* root);

  std::recursive_mutex mutex_;
  _xmlDoc* doc_;
  uint64_t generation_ = 0;
  std::unordered_map<_xmlNode*, int> holds_;
  std::unordered_set<_xmlNode*> detached_;
};

}  // namespace xml::detail
