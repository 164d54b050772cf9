#include "mirror_plugin/header/link_secret_values.h"

#include <string.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/secret_box.h"

namespace duplane {
namespace {

constexpr char kPairSecret[] = "pair_link_secret";
// A link secret: 32 random bytes as hexadecimal digits.
constexpr size_t kLinkSecretDigits = 64;
// The older mirror's one secret (a child of the local node) and its mark on each partner node.
constexpr char kMirrorSecret[] = "link_secret";
constexpr char kHoldsMirrorSecret[] = "holds_link_secret";
// A partner node's mark that it must prove a secret.
constexpr char kMustProveLink[] = "must_prove_link";

std::string ChildText(HeaderNodeRef& node, const char* name) {
  HeaderNodeRef child = node.GetChild(name);
  return child.empty() ? std::string() : child.GetValueText();
}

// The stored value and whether it is the older mirror's one; empty when there is none.
std::string StoredSecret(HeaderDocument& header, const std::string& partner, bool* mirror_wide) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = header.GetNamedNode(partner.c_str(), true);
  if (node.empty()) return {};
  std::string pair = ChildText(node, kPairSecret);
  *mirror_wide = pair.empty();
  if (!pair.empty()) return pair;
  HeaderNodeRef held = node.GetChild(kHoldsMirrorSecret);
  if (held.empty() || !held.GetFlag()) return {};
  HeaderNodeRef local = header.GetNamedNode(kLocalNodeName, true);
  return ChildText(local, kMirrorSecret);
}

// The header node of `partner` (the caller holds the document's lock); empty with errno ENOENT
// when the header names no such partner.
HeaderNodeRef PartnerNodeOf(HeaderDocument& header, const std::string& partner) {
  HeaderNodeRef node = header.GetNamedNode(partner.c_str(), true);
  if (node.empty()) errno = errno_value::kNoEntry;
  return node;
}

// Sets the flag child `name` of `node` to `value` and saves the header: 0, or -1 with errno.
int SaveFlag(HeaderDocument& header, HeaderNodeRef& node, const char* name, bool value) {
  HeaderNodeRef flag = node.GetOrAddChild(name);
  if (flag.empty()) return -1;
  flag.SetDeferred(true);
  if (flag.SetFlag(value) != 0) return -1;
  return header.Save() == 0 ? 0 : -1;
}

}  // namespace

std::string SealedLinkSecret(HeaderDocument& header, const std::string& partner) {
  bool mirror_wide = false;
  return StoredSecret(header, partner, &mirror_wide);
}

std::optional<LinkSecretValue> ReadLinkSecret(HeaderDocument& header, const std::string& partner) {
  LinkSecretValue value;
  const std::string text = StoredSecret(header, partner, &value.mirror_wide);
  // Only a sealed value is a link secret: a clear one was never written by this node.
  if (text.empty() || !os::SecretBox::IsSealed(text)) return std::nullopt;
  std::optional<std::string> opened = OpenHeaderSecret(text);
  if (!opened) return std::nullopt;
  value.secret = std::move(*opened);
  return value;
}

int WriteLinkSecretDeferred(HeaderDocument& header, const std::string& partner, const std::string& secret) {
  std::optional<std::string> sealed = SealHeaderSecret(secret);
  if (!sealed) return -1;
  struct Wipe {
    std::string& text;
    ~Wipe() { explicit_bzero(text.data(), text.size()); }
  } wipe{*sealed};
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = PartnerNodeOf(header, partner);
  if (node.empty()) return -1;
  HeaderNodeRef stored = node.GetOrAddChild(kPairSecret);
  HeaderNodeRef mark = node.GetOrAddChild(kMustProveLink);
  if (stored.empty() || mark.empty()) return -1;
  stored.SetDeferred(true);
  mark.SetDeferred(true);
  stored.SetValueText(sealed->c_str());
  return mark.SetFlag(true) == 0 ? 0 : -1;
}

int WriteLinkSecret(HeaderDocument& header, const std::string& partner, const std::string& secret) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = PartnerNodeOf(header, partner);
  if (node.empty()) return -1;
  HeaderNodeRef held = node.GetChild(kPairSecret);
  std::string before = held.empty() ? std::string() : held.GetValueText();
  struct WipeBefore {
    std::string& text;
    ~WipeBefore() { explicit_bzero(text.data(), text.size()); }
  } wipe_before{before};
  const bool had = !held.empty();
  if (WriteLinkSecretDeferred(header, partner, secret) == 0 && header.Save() == 0) return 0;
  // Not saved, not held: what the header keeps in memory is what it keeps on disk, so that the
  // node does not take its links as proving a secret it would not have after a restart.
  const int saved_errno = errno;
  if (had) {
    node.GetOrAddChild(kPairSecret).SetValueText(before.c_str());
  } else if (!node.GetChild(kPairSecret).empty()) {
    node.RemoveChild(kPairSecret);
  }
  errno = saved_errno;
  return -1;
}

std::optional<std::string> LinkSecretOfRequest(const char* text) {
  if (text == nullptr || std::strlen(text) != kLinkSecretDigits) return std::nullopt;
  std::string secret(text);
  for (char& c : secret) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      explicit_bzero(secret.data(), secret.size());
      return std::nullopt;
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return secret;
}

bool PartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner) {
  return !SealedLinkSecret(header, partner).empty();
}

bool PartnerHoldsPairLinkSecret(HeaderDocument& header, const std::string& partner) {
  bool mirror_wide = false;
  return !StoredSecret(header, partner, &mirror_wide).empty() && !mirror_wide;
}

int ForgetLinkSecret(HeaderDocument& header, const std::string& partner) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = PartnerNodeOf(header, partner);
  if (node.empty()) return -1;
  if (!node.GetChild(kPairSecret).empty() && node.RemoveChild(kPairSecret) != 0) return -1;
  if (node.GetChild(kHoldsMirrorSecret).empty()) return header.Save() == 0 ? 0 : -1;
  return SaveFlag(header, node, kHoldsMirrorSecret, false);
}

bool PartnerMustProveLink(HeaderDocument& header, const std::string& partner) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = header.GetNamedNode(partner.c_str(), true);
  if (node.empty()) return false;
  HeaderNodeRef mark = node.GetChild(kMustProveLink);
  return !mark.empty() && mark.GetFlag();
}

int MarkPartnerMustProveLinkDeferred(HeaderDocument& header, const std::string& partner) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = PartnerNodeOf(header, partner);
  if (node.empty()) return -1;
  HeaderNodeRef mark = node.GetOrAddChild(kMustProveLink);
  if (mark.empty()) return -1;
  mark.SetDeferred(true);
  return mark.SetFlag(true) == 0 ? 0 : -1;
}

int MarkPartnerMustProveLink(HeaderDocument& header, const std::string& partner) {
  CountingCriticalSectionGuard hold(&header.lock());
  HeaderNodeRef node = PartnerNodeOf(header, partner);
  return node.empty() ? -1 : SaveFlag(header, node, kMustProveLink, true);
}

}  // namespace duplane
