// What a header keeps of its mirror's partner links: for each partner node the secret this node
// and that partner agreed on (sealed, header_secrets.h), which only the two of them hold; its
// presence means the partner holds it too. A header of a mirror made before there were secrets
// per pair keeps one secret for the whole mirror (a parameter of the local node) and marks the
// partners that hold it; it is read as each such partner's secret until the two agree on one of
// their own. A header of an older mirror still has neither, nor the marks that partners must
// prove a secret. A secret is never logged. Each call
// holds the document's lock for its duration.
#pragma once

#include <optional>
#include <string>

namespace duplane {

class HeaderDocument;

struct LinkSecretValue {
  std::string secret;
  bool mirror_wide = false;  // the older mirror's one secret, which every node of it held
};

// The secret of the links between this node and partner `partner`: none when there is none;
// none with errno EACCES when there is one that this node's key cannot open.
std::optional<LinkSecretValue> ReadLinkSecret(HeaderDocument& header, const std::string& partner);
// The sealed forms the header keeps (the pair's, or else the older mirror's one); empty when it
// has none.
std::string SealedLinkSecret(HeaderDocument& header, const std::string& partner);
// Stores `secret` sealed as the one of the links with `partner` and saves the header: 0, or -1
// with errno (EACCES without the key, ENOENT for a partner the header has no node for).
int WriteLinkSecret(HeaderDocument& header, const std::string& partner, const std::string& secret);

// Whether the header holds a secret of the links with `partner` (the partner then holds it),
// and whether it is one of the pair's own (not the older mirror's one).
bool PartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner);
bool PartnerHoldsPairLinkSecret(HeaderDocument& header, const std::string& partner);

// Takes the secret of the links with `partner` out of the header and saves it (a value this
// node cannot open is as good as none: the two agree on a new one): 0, or -1 with errno.
int ForgetLinkSecret(HeaderDocument& header, const std::string& partner);

// Whether partner `partner` must prove a secret for more than the agreement (its node's
// `must_prove_link`): kept once the two held one, also when that secret is lost later, and for a
// partner added to a mirror whose links prove secrets; a session of its name that proves none
// is then no older mirror's. MarkPartnerMustProveLink sets it and saves the header: 0, or -1
// with errno.
bool PartnerMustProveLink(HeaderDocument& header, const std::string& partner);
int MarkPartnerMustProveLink(HeaderDocument& header, const std::string& partner);

}  // namespace duplane
