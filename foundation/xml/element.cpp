/*
 * Reads and changes a libxml2 tree through counted handles. An operation typically gets its node
 * from RequireNode, which raises on an empty handle, and then locks the document's mutex for as
 * long as it touches the tree. Changes end in LinkLast or in DocumentState, which advance the
 * generation that node lists watch. Within one document a node is moved by relinking it; between
 * documents it is copied into the target and the original detached from its source.
 */
#include "foundation/xml/element.h"

#include <libxml/tree.h>

#include <mutex>
#include <vector>

#include "foundation/xml/document_state.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"

namespace xml {
namespace {

bool IsAncestorOrSelf(xmlNode* candidate, xmlNode* node) {
  for (xmlNode* walk = node; walk != nullptr; walk = walk->parent) {
    if (walk == candidate) return true;
  }
  return false;
}

// Links `node`, which is in no tree, as the last child of `parent` (same document).
// A text node may be merged into a text node before it, and freed, by the link.
void LinkLast(detail::DocumentState& state, xmlNode* parent, xmlNode* node) {
  // Read before the link, because a merged text node may already be freed when xmlAddChild
  // returns.
  const bool element = node->type == XML_ELEMENT_NODE;
  xmlAddChild(parent, node);
  // Makes the namespaces used in the subtree refer to declarations in reach at its new place,
  // adding declarations where needed.
  if (element) xmlReconciliateNs(state.Doc(), node);
  state.NoteChange();
}

}  // namespace

XmlElement::XmlElement(detail::NodeRef ref) {
  if (!ref.IsEmpty() && ref.Node()->type == XML_ELEMENT_NODE) ref_ = std::move(ref);
}

xmlNode* XmlElement::RequireNode(const char* operation) const {
  if (ref_.IsEmpty()) RaiseEmptyHandle(operation);
  return ref_.Node();
}

bool XmlElement::IsValid() const { return !ref_.IsEmpty(); }

bool XmlElement::IsEmpty() const {
  if (ref_.IsEmpty()) return true;
  std::lock_guard lock(ref_.State()->Mutex());
  const xmlNode* node = ref_.Node();
  // libxml2 keeps namespace declarations apart from attributes, so an element with nothing but an
  // xmlns declaration counts as not empty.
  return node->children == nullptr && node->properties == nullptr && node->nsDef == nullptr;
}

std::string XmlElement::GetName() const {
  xmlNode* node = RequireNode("XmlElement::GetName");
  std::lock_guard lock(ref_.State()->Mutex());
  return detail::QualifiedName(node);
}

std::shared_ptr<xmlNode> XmlElement::GetNodePtr() const {
  if (ref_.IsEmpty()) return nullptr;
  // The returned pointer shares ownership of this NodeRef copy while pointing at the node. When
  // its last copy goes, the hold is released; the node itself is never deleted through it.
  auto hold = std::make_shared<detail::NodeRef>(ref_);
  return std::shared_ptr<xmlNode>(hold, ref_.Node());
}

xmlNode* XmlElement::operator->() const { return RequireNode("XmlElement::operator->"); }

void XmlElement::Clear() { ref_.Reset(); }

XmlElement XmlElement::GetChild(std::string_view xpath) const {
  xmlNode* node = RequireNode("XmlElement::GetChild");
  std::lock_guard lock(ref_.State()->Mutex());
  const std::vector<xmlNode*> found = detail::SelectNodes(*ref_.State(), node, xpath, true);
  if (found.empty() || found.front() == nullptr) return XmlElement();
  // The handle is built while the lock is still held, so no other thread can detach and free the
  // node between finding it and counting it.
  return XmlElement(detail::NodeRef(ref_.State(), found.front()));
}

XmlNodeList XmlElement::GetChildren(std::string_view xpath) const {
  RequireNode("XmlElement::GetChildren");
  return XmlNodeList::Query(ref_, xpath);
}

XmlNodeList XmlElement::GetChildNodes() const {
  RequireNode("XmlElement::GetChildNodes");
  return XmlNodeList::ChildNodes(ref_);
}

XmlElement XmlElement::GetOrAppendPath(std::string_view path) {
  RequireNode("XmlElement::GetOrAppendPath");
  XmlElement current = *this;
  size_t segmentStart = 0;
  size_t slash = path.find('/');
  // For "a//b" the first round handles "a", the second sees an empty segment and skips it, and "b"
  // is left as the last name. A path starting with "/" never enters the loop, so all of it becomes
  // the last name.
  while (slash != std::string_view::npos && slash > 0) {
    const std::string_view segment = path.substr(segmentStart, slash - segmentStart);
    if (!segment.empty()) {
      // A segment is looked up as an expression but appended as a plain name, so "a[1]" works only
      // while it matches something.
      XmlElement child = current.GetChild(segment);
      current = child.IsValid() ? child : current.AppendChild(segment);
    }
    segmentStart = slash + 1;
    slash = path.find('/', segmentStart);
  }
  const std::string_view last = path.substr(segmentStart);
  if (!last.empty()) {
    XmlElement child = current.GetChild(last);
    if (child.IsValid()) return child;
  }
  return current.AppendChild(last);
}

XmlElement XmlElement::AppendChild(std::string_view name) {
  xmlNode* node = RequireNode("XmlElement::AppendChild");
  // libxml2 does not check names when it creates nodes, so a bad one has to be refused before
  // anything is built.
  detail::RequireValidName(name, "XmlElement::AppendChild");
  const std::string text(name);
  std::lock_guard lock(ref_.State()->Mutex());
  xmlNode* child = xmlNewDocNode(ref_.State()->Doc(), nullptr,
                                 reinterpret_cast<const xmlChar*>(text.c_str()), nullptr);
  if (child == nullptr) throw XmlError(kResultOutOfMemory, "no element '" + text + "'");
  LinkLast(*ref_.State(), node, child);
  return XmlElement(detail::NodeRef(ref_.State(), child));
}

XmlElement XmlElement::AppendChild(const XmlElement& other) {
  xmlNode* parent = RequireNode("XmlElement::AppendChild");
  xmlNode* node = other.RequireNode("XmlElement::AppendChild");
  detail::DocumentState& state = *ref_.State();
  detail::DocumentState& source = *other.ref_.State();
  if (&state == &source) {
    std::lock_guard lock(state.Mutex());
    // Linking an element below itself would close a loop in the parent chain and cut it off from
    // the document. The check includes the element itself, so appending a handle to itself raises
    // too.
    if (IsAncestorOrSelf(node, parent)) {
      throw XmlError(kResultFail, "XmlElement::AppendChild: the element '" +
                                      detail::QualifiedName(node) +
                                      "' cannot be appended below itself");
    }
    // No parent means a detached root or a clone, which must leave the detached set before it is
    // linked. Otherwise the state's destructor would free it once on its own and once with the
    // tree.
    if (node->parent == nullptr) {
      state.Reattach(node);
    } else {
      xmlUnlinkNode(node);
    }
    LinkLast(state, parent, node);
    return other;
  }
  // Takes both locks without deadlock, even when another thread moves an element the opposite way
  // at the same time.
  std::scoped_lock locks(state.Mutex(), source.Mutex());
  xmlNode* copy = xmlDocCopyNode(node, state.Doc(), 1);
  if (copy == nullptr) throw XmlError(kResultOutOfMemory, "no copy of the appended element");
  LinkLast(state, parent, copy);
  // Detached only after the copy is linked, so a failed copy leaves the source as it was. Handles
  // on the original keep that node, now outside its tree; the returned handle refers to the copy.
  source.Detach(node);
  return XmlElement(detail::NodeRef(ref_.State(), copy));
}

void XmlElement::AppendChildNodesOf(const XmlElement& sourceElement) {
  xmlNode* parent = RequireNode("XmlElement::AppendChildNodesOf");
  xmlNode* from = sourceElement.RequireNode("XmlElement::AppendChildNodesOf");
  detail::DocumentState& state = *ref_.State();
  detail::DocumentState& source = *sourceElement.ref_.State();
  // Within one document both arguments are the same mutex, which works only because it is
  // recursive.
  std::scoped_lock locks(state.Mutex(), source.Mutex());
  if (from == parent) return;
  // One of the ancestor's child nodes is, or contains, the receiving element, so moving it would
  // place that branch below itself.
  if (&state == &source && IsAncestorOrSelf(from, parent)) {
    throw XmlError(kResultFail, "XmlElement::AppendChildNodesOf: the element '" +
                                    detail::QualifiedName(parent) +
                                    "' cannot take the child nodes of its own ancestor");
  }
  // Collected beforehand, because relinking or detaching a child changes the `next` pointer the
  // walk depends on.
  std::vector<xmlNode*> children;
  for (xmlNode* child = from->children; child != nullptr; child = child->next) {
    children.push_back(child);
  }
  for (xmlNode* child : children) {
    if (&state == &source) {
      xmlUnlinkNode(child);
      LinkLast(state, parent, child);
    } else {
      xmlNode* copy = xmlDocCopyNode(child, state.Doc(), 1);
      if (copy == nullptr) throw XmlError(kResultOutOfMemory, "no copy of a moved child node");
      LinkLast(state, parent, copy);
      source.Detach(child);
    }
  }
  source.NoteChange();
}

void XmlElement::AppendCData(std::string_view text) {
  xmlNode* node = RequireNode("XmlElement::AppendCData");
  detail::RequireXmlText(text, "XmlElement::AppendCData");
  std::lock_guard lock(ref_.State()->Mutex());
  // The length is passed along because a string_view need not end in a zero byte. An empty text
  // still creates a section, which is how a child comes to read <e><![CDATA[]]></e>.
  xmlNode* section = xmlNewCDataBlock(ref_.State()->Doc(),
                                      reinterpret_cast<const xmlChar*>(text.data()),
                                      static_cast<int>(text.size()));
  if (section == nullptr) throw XmlError(kResultOutOfMemory, "no CDATA section");
  LinkLast(*ref_.State(), node, section);
}

XmlElement XmlElement::Clone(bool deep) const {
  xmlNode* node = RequireNode("XmlElement::Clone");
  std::lock_guard lock(ref_.State()->Mutex());
  // Depth 2 copies the element with its attributes and namespaces but without children.
  xmlNode* copy = xmlDocCopyNode(node, ref_.State()->Doc(), deep ? 1 : 2);
  if (copy == nullptr) throw XmlError(kResultOutOfMemory, "no copy of the element");
  // Without this registration, releasing the last handle would not find the copy among the
  // detached roots and would never free it.
  ref_.State()->AdoptDetached(copy);
  return XmlElement(detail::NodeRef(ref_.State(), copy));
}

void XmlElement::RemoveFromParent() {
  xmlNode* node = RequireNode("XmlElement::RemoveFromParent");
  std::lock_guard lock(ref_.State()->Mutex());
  // The root element's parent is the document node, so the root can be removed; a clone or an
  // element already removed raises.
  if (node->parent == nullptr) {
    throw XmlError(kResultFail, "XmlElement::RemoveFromParent: the element '" +
                                    detail::QualifiedName(node) + "' has no parent");
  }
  ref_.State()->Detach(node);
}

void XmlElement::RemoveChildren() {
  xmlNode* node = RequireNode("XmlElement::RemoveChildren");
  std::lock_guard lock(ref_.State()->Mutex());
  while (node->children != nullptr) ref_.State()->Detach(node->children);
}

void XmlElement::RemoveAttributes() {
  xmlNode* node = RequireNode("XmlElement::RemoveAttributes");
  std::lock_guard lock(ref_.State()->Mutex());
  // Detach unlinks the first attribute and may free it at once, so the list head is read afresh
  // each round instead of following a pointer out of the removed one.
  while (node->properties != nullptr) {
    ref_.State()->Detach(reinterpret_cast<xmlNode*>(node->properties));
  }
}

std::string XmlElement::GetXml() const {
  xmlNode* node = RequireNode("XmlElement::GetXml");
  std::lock_guard lock(ref_.State()->Mutex());
  return detail::NodeXml(node);
}

}  // namespace xml
