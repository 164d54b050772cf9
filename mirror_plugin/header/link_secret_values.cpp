#include "mirror_plugin/header/link_secret_values.h"

#include <string.h>

#include <cerrno>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/secret_box.h"

namespace duplane {
namespace {

constexpr char kLinkSecret[] = "link_secret";
constexpr char kHoldsLinkSecret[] = "holds_link_secret";

}  // namespace

std::string SealedLinkSecret(HeaderDocument& header) {
  HeaderNodeRef local = header.GetNamedNode(kLocalNodeName, true);
  HeaderNodeRef stored = local.GetChild(kLinkSecret);
  return stored.empty() ? std::string() : stored.GetValueText();
}

std::optional<std::string> ReadLinkSecret(HeaderDocument& header) {
  const std::string text = SealedLinkSecret(header);
  // Only a sealed value is a link secret: a clear one was never written by this node.
  if (text.empty() || !os::SecretBox::IsSealed(text)) return std::nullopt;
  return OpenHeaderSecret(text);
}

int WriteLinkSecret(HeaderDocument& header, const std::string& secret) {
  std::optional<std::string> sealed = SealHeaderSecret(secret);
  if (!sealed) return -1;
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef local = header.GetNamedNode(kLocalNodeName, true);
  if (local.empty()) return -1;
  HeaderNodeRef stored = local.GetOrAddChild(kLinkSecret);
  if (stored.empty()) return -1;
  stored.SetDeferred(true);
  stored.SetValueText(sealed->c_str());
  explicit_bzero(sealed->data(), sealed->size());
  return header.Save() == 0 ? 0 : -1;
}

bool PartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner) {
  HeaderNodeRef node = header.GetNamedNode(partner.c_str(), true);
  HeaderNodeRef held = node.GetChild(kHoldsLinkSecret);
  return !held.empty() && held.GetFlag();
}

int MarkPartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = header.GetNamedNode(partner.c_str(), true);
  if (node.empty()) {
    errno = errno_value::kNoEntry;
    return -1;
  }
  HeaderNodeRef held = node.GetOrAddChild(kHoldsLinkSecret);
  if (held.empty()) return -1;
  held.SetDeferred(true);
  if (held.SetFlag(true) != 0) return -1;
  return header.Save() == 0 ? 0 : -1;
}

}  // namespace duplane
