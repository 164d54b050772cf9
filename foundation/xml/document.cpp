/*
 * Keeps each document in a slot shared by the handle's copies and swaps the slot's state pointer
 * as a whole on every parse. Readers and Save fetch the current state under the slot's mutex, let
 * that mutex go and then lock the state itself, so a parse on another thread can replace the
 * document without pulling the tree from under them. Create must come first: without a slot the
 * loaders answer false and most other operations raise. A failed load leaves an empty document and
 * a recorded reason.
 */
#include "foundation/xml/document.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "foundation/xml/document_state.h"
#include "foundation/xml/schema_cache.h"
#include "foundation/xml/schema_set.h"
#include "foundation/xml/stylesheet_save.h"
#include "foundation/xml/tree_ops.h"
#include "foundation/xml/xml_error.h"
#include "platform/wire/xml/parsing.h"

namespace xml {
namespace detail {

// What copies of one XmlDocument share: the current document and the settings that outlive a
// parse, as a platform document object would keep them.
struct DocumentSlot {
  std::mutex mutex;  // guards every field; taken before a document's own lock
  std::shared_ptr<DocumentState> state;
  std::shared_ptr<SchemaSet> schemas;
  bool validateOnParse = false;
  XmlParseError lastError;

  // Hands out a counted copy, so the caller's tree lives on even if a parse replaces the state
  // right after the lock is released.
  std::shared_ptr<DocumentState> Current() {
    std::lock_guard lock(mutex);
    return state;
  }
};

}  // namespace detail

namespace {

std::shared_ptr<detail::DocumentState> NewEmptyState() {
  xmlDoc* doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (doc == nullptr) throw XmlError(kResultOutOfMemory, "no XML document could be created");
  return std::make_shared<detail::DocumentState>(doc);
}

// libxml2 lays out a document's leading fields like a node's, which allows this cast. With the
// document node as context, a relative name such as "r" matches the root element itself.
xmlNode* DocumentNode(const detail::DocumentState& state) {
  return reinterpret_cast<xmlNode*>(state.Doc());
}

}  // namespace

detail::DocumentSlot& XmlDocument::RequireSlot(const char* operation) const {
  if (slot_ == nullptr) RaiseEmptyHandle(operation);
  return *slot_;
}

void XmlDocument::Create(std::string_view rootName) {
  // Dropping the slot first means that an invalid root name leaves the handle empty instead of on
  // its former document. The new slot is published only at the end, once it is complete.
  slot_.reset();
  auto slot = std::make_shared<detail::DocumentSlot>();
  slot->state = NewEmptyState();
  if (!rootName.empty()) {
    detail::RequireValidName(rootName, "XmlDocument::Create");
    const std::string name(rootName);
    xmlNode* root = xmlNewDocNode(slot->state->Doc(), nullptr,
                                  reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
    if (root == nullptr) throw XmlError(kResultOutOfMemory, "no root element '" + name + "'");
    xmlDocSetRootElement(slot->state->Doc(), root);
  }
  slot_ = std::move(slot);
}

// Needs a slot and a caller that does not hold its mutex, which is not recursive. The lock spans
// parsing and validation, so the schemas and the validation switch cannot change in between.
bool XmlDocument::Parse(std::string_view text, bool fromFile, const std::string& baseUrl) {
  detail::DocumentSlot& slot = *slot_;
  std::lock_guard lock(slot.mutex);
  detail::ParseOutcome parsed = detail::ParseText(
      text, fromFile ? detail::TextEncoding::kDeclared : detail::TextEncoding::kUtf8,
      baseUrl.empty() ? nullptr : baseUrl.c_str());
  if (parsed.doc != nullptr && slot.validateOnParse && slot.schemas != nullptr &&
      !detail::ValidateDocument(*slot.schemas, parsed.doc, parsed.reason, parsed.line)) {
    // No DocumentState owns the tree yet, so it must be freed here; clearing the pointer sends an
    // invalid document down the same path as a malformed one.
    xmlFreeDoc(parsed.doc);
    parsed.doc = nullptr;
  }
  if (parsed.doc == nullptr) {
    slot.lastError =
        XmlParseError{parsed.reason, parsed.line, parsed.fault == detail::ParseFault::kRefused};
    // The former content is not kept: after a failure GetRoot gives an empty element and GetXml an
    // empty text.
    slot.state = NewEmptyState();
    return false;
  }
  slot.lastError = XmlParseError{};
  slot.state = std::make_shared<detail::DocumentState>(parsed.doc);
  return true;
}

bool XmlDocument::LoadXml(std::string_view text) {
  if (slot_ == nullptr) return false;
  try {
    return Parse(text, false, {});
  } catch (...) {
    return false;
  }
}

bool XmlDocument::Load(const std::string& path) {
  if (slot_ == nullptr) return false;
  try {
    // Only a regular file: opening a FIFO waits for a writer, and a device may never end.
    std::error_code unknown;
    // The error_code form does not throw for a path that cannot be examined. A missing file does
    // not count as existing, hence not as irregular, so it goes on to open(), whose failure
    // supplies the reason.
    const std::filesystem::file_status kind = std::filesystem::status(path, unknown);
    const bool irregular = std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind);
    std::ifstream file;
    if (!irregular) file.open(path, std::ios::binary);
    std::ostringstream bytes;
    // An empty file sets the fail bit on `bytes`, not on `file`, so it is still handed to Parse as
    // an empty text and not reported as unreadable.
    if (file) bytes << file.rdbuf();
    if (irregular || !file) {
      std::string reason = "cannot read the file '";
      reason.append(path).append("': ").append(irregular ? "not a regular file" : std::strerror(errno));
      // Locked only in this branch, because Parse takes the same mutex itself and would block if
      // it were already held.
      std::lock_guard lock(slot_->mutex);
      slot_->lastError = XmlParseError{reason, 0};
      slot_->state = NewEmptyState();
      return false;
    }
    return Parse(bytes.str(), true, path);
  } catch (...) {
    return false;
  }
}

bool XmlDocument::Save(const std::string& path, std::string_view stylesheet) {
  const std::shared_ptr<detail::DocumentState> state =
      RequireSlot("XmlDocument::Save").Current();
  std::lock_guard lock(state->Mutex());
  if (!stylesheet.empty()) return detail::SaveThroughStylesheet(state->Doc(), stylesheet, path);
  // The save call signals failure only by a negative result, so the cause is taken from errno.
  // Clearing it keeps an older error out of the message, and EIO fills in when nothing set it.
  errno = 0;
  if (xmlSaveFormatFileEnc(path.c_str(), state->Doc(), "UTF-8", 1) < 0) {
    throw XmlError(kResultFail, "cannot save the XML document to '" + path +
                                    "': " + std::strerror(errno != 0 ? errno : EIO));
  }
  return true;
}

XmlElement XmlDocument::GetRoot() const {
  const std::shared_ptr<detail::DocumentState> state =
      RequireSlot("XmlDocument::GetRoot").Current();
  std::lock_guard lock(state->Mutex());
  xmlNode* root = xmlDocGetRootElement(state->Doc());
  if (root == nullptr) return XmlElement();
  return XmlElement(detail::NodeRef(state, root));
}

XmlElement XmlDocument::GetChild(std::string_view xpath) const {
  const std::shared_ptr<detail::DocumentState> state =
      RequireSlot("XmlDocument::GetChild").Current();
  std::lock_guard lock(state->Mutex());
  const auto found = detail::SelectNodes(*state, DocumentNode(*state), xpath, true);
  if (found.empty() || found.front() == nullptr) return XmlElement();
  return XmlElement(detail::NodeRef(state, found.front()));
}

XmlNodeList XmlDocument::GetChildren(std::string_view xpath) const {
  const std::shared_ptr<detail::DocumentState> state =
      RequireSlot("XmlDocument::GetChildren").Current();
  return XmlNodeList::Query(detail::NodeRef(state, DocumentNode(*state)), xpath);
}

void XmlDocument::Release() { slot_.reset(); }

void XmlDocument::SetSchemas(const XmlSchemaCache& schemas) {
  detail::DocumentSlot& slot = RequireSlot("XmlDocument::SetSchemas");
  std::lock_guard lock(slot.mutex);
  // Counts from the next parse on; the content already held is not validated again.
  slot.schemas = schemas.Set();
}

void XmlDocument::SetValidateOnParse(bool validate) {
  detail::DocumentSlot& slot = RequireSlot("XmlDocument::SetValidateOnParse");
  std::lock_guard lock(slot.mutex);
  slot.validateOnParse = validate;
}

void XmlDocument::SetResolveExternals(bool) { RequireSlot("XmlDocument::SetResolveExternals"); }

XmlParseError XmlDocument::GetParseError() const {
  detail::DocumentSlot& slot = RequireSlot("XmlDocument::GetParseError");
  std::lock_guard lock(slot.mutex);
  return slot.lastError;
}

std::string XmlDocument::GetXml() const {
  const std::shared_ptr<detail::DocumentState> state =
      RequireSlot("XmlDocument::GetXml").Current();
  std::lock_guard lock(state->Mutex());
  std::string text;
  for (xmlNode* node = state->Doc()->children; node != nullptr; node = node->next) {
    if (node->type == XML_DTD_NODE) continue;
    // Puts a line break between top-level nodes, such as a comment and the root element, but none
    // before the first or after the last.
    if (!text.empty()) text += "\n";
    text += detail::NodeXml(node);
  }
  return text;
}

bool IsReadableXml(std::string_view text) {
  XmlDocument document;
  // LoadXml answers false on a handle without a slot, so skipping this would reject every text. A
  // fresh slot has validation off, so no schema is consulted.
  document.Create();
  return document.LoadXml(text);
}

}  // namespace xml
