/*
 * Holds the login settings of a connection and moves them to and from the configuration file. Each
 * CHAP secret exists twice: in the descriptor, which is what callers read and edit, and in a
 * SavedSecret, which remembers its stored text. Set, Assign and Load fill both together, while
 * Save compares them to decide whether the stored text can be reused.
 */
#include "console/model/server_authentication.h"

#include "foundation/xml/element.h"

namespace {

bool IsChapType(int type) {
  return type == ServerAuthentication::kChap || type == ServerAuthentication::kMutualChap;
}

// A secret child: its sealed text as CDATA with protected="1".
void SaveSecret(xml::XmlElement& owner, const char* name, const std::string& stored) {
  xml::XmlElement child = owner.CreateNodeText(name, stored);
  if (child.IsValid()) child.SetAttribute("protected", "1");
}

// The mark only chooses between the two older forms; LoadStored detects a sealed text by itself,
// although Save marks that one too.
void LoadSecret(const xml::XmlElement& owner, const char* name, SavedSecret* secret) {
  const xml::XmlElement child = owner.GetChild(name);
  const bool marked = child.IsValid() && child.GetAttribute("protected", "") == "1";
  secret->LoadStored(child.IsValid() ? child.GetText() : std::string(),
                     marked ? SavedSecret::OlderForm::kZeroB : SavedSecret::OlderForm::kClear);
}

}  // namespace

ServerAuthentication::ServerAuthentication(const SharedPtr<ServerAuthentication>& other) {
  if (other.Get() == nullptr) return;
  type_ = other->type_;
  secureChannel_ = other->secureChannel_;
  chap_ = other->chap_;
  localSecret_ = other->localSecret_;
  peerSecret_ = other->peerSecret_;
}

// Replacing the SavedSecret objects also drops unreadable texts, so a later save does not write
// them back.
void ServerAuthentication::ClearChap() {
  chap_.Clear();
  localSecret_ = SavedSecret();
  peerSecret_ = SavedSecret();
}

void ServerAuthentication::Set(int type, bool useSecureChannel, bool useDefaultLogin,
                               std::string localName, std::string localSecret,
                               std::string peerName, std::string peerSecret) {
  type_ = type;
  secureChannel_ = useSecureChannel;
  defaultLogin_ = useDefaultLogin;
  ClearChap();
  if (!IsChapType(type)) return;
  chap_ = CHAPAuthenticationDescriptor(std::move(localName), std::move(localSecret),
                                       std::move(peerName), std::move(peerSecret));
  // Read back from the descriptor, because the parameters were moved from above.
  localSecret_.Set(chap_.GetLocalSecret());
  peerSecret_.Set(chap_.GetPeerSecret());
}

void ServerAuthentication::Assign(const ServerAuthentication& other) {
  // Without this test, assigning a record to itself would clear its credentials before copying
  // them.
  if (&other == this) return;
  secureChannel_ = other.secureChannel_;
  type_ = other.type_;
  ClearChap();
  if (!IsChapType(type_)) return;
  chap_ = other.chap_;
  localSecret_ = other.localSecret_;
  peerSecret_ = other.peerSecret_;
}

bool ServerAuthentication::Save(const xml::XmlElement& parent) const {
  if (!parent.IsValid()) return true;
  xml::XmlElement owner = parent;
  xml::XmlElement element = owner.AppendChild(kElementName);
  if (!element.IsValid()) return true;
  element.CreateNodeText("LocalName", chap_.GetLocalName());
  // The descriptor can be edited without touching localSecret_. An unchanged secret keeps its
  // stored text, while an edited one is sealed afresh.
  SaveSecret(element, "LocalSecret", localSecret_.GetStoredTextOf(chap_.GetLocalSecret()));
  element.CreateNodeText("PeerName", chap_.GetPeerName());
  SaveSecret(element, "PeerSecret", peerSecret_.GetStoredTextOf(chap_.GetPeerSecret()));
  element.CreateNodeText("UseSecureChannel", secureChannel_);
  // No flag tells CHAP from mutual CHAP: with both flags false, Load derives the type from the
  // names and secrets.
  element.CreateNodeText("AnonymousConnection", type_ == kAnonymous);
  element.CreateNodeText("BasicConnection", type_ == kBasic);
  return true;
}

bool ServerAuthentication::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  // Anonymous is tested first and wins if both flags are set. Either flag ends the load before any
  // credential is read.
  if (element.GetChildBool("AnonymousConnection", false)) {
    type_ = kAnonymous;
    return true;
  }
  if (element.GetChildBool("BasicConnection", false)) {
    type_ = kBasic;
    return true;
  }
  chap_.SetLocalName(element.GetChildText("LocalName", ""));
  LoadSecret(element, "LocalSecret", &localSecret_);
  chap_.SetLocalSecret(localSecret_.Get());
  // An unreadable secret counts as present although its clear text is empty. The record thus stays
  // CHAP, and since the descriptor's secret is empty as well, the next save writes the unreadable
  // text back.
  if (chap_.GetLocalName().empty() || (localSecret_.IsEmpty() && !localSecret_.IsUnreadable())) {
    return true;
  }
  type_ = kChap;
  secureChannel_ = element.GetChildBool("UseSecureChannel", false);
  chap_.SetPeerName(element.GetChildText("PeerName", ""));
  LoadSecret(element, "PeerSecret", &peerSecret_);
  chap_.SetPeerSecret(peerSecret_.Get());
  // A peer name without any stored peer secret leaves plain CHAP; an unreadable peer secret still
  // gives mutual CHAP.
  if (!chap_.GetPeerName().empty() &&
      (!peerSecret_.IsEmpty() || peerSecret_.IsUnreadable())) {
    type_ = kMutualChap;
  }
  return true;
}
