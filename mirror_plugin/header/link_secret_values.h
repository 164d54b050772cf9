// What a header keeps of its mirror's partner links: for each partner node the secret of the
// pair (sealed, header_secrets.h), which only the two of them hold: given to both at the
// mirror's creation, or when the administrator pairs the two again, through the administrator's
// control sessions to each node; its presence means the partner holds it too. A header of a mirror made before there were secrets
// per pair keeps one secret for the whole mirror (a parameter of the local node) and marks the
// partners that hold it; it is read as each such partner's secret until the two agree on one of
// their own. A header of an older mirror still has neither, nor the marks that partners must
// prove a secret, until the administrator pairs its nodes. A secret is never logged. Each call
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
// Stores `secret` sealed as the one of the links with `partner`, marks that the partner must
// prove it, and saves the header: 0, or -1 with errno (EACCES without the key, ENOENT for a
// partner the header has no node for). Deferred: the same without the save (a header being made
// is saved whole by its maker).
int WriteLinkSecret(HeaderDocument& header, const std::string& partner, const std::string& secret);
int WriteLinkSecretDeferred(HeaderDocument& header, const std::string& partner, const std::string& secret);

// The link secret a request carries (64 hexadecimal digits) in the one form the links use, lower
// case; none for any other text. Its value is never logged nor answered.
std::optional<std::string> LinkSecretOfRequest(const char* text);

// Whether the header holds a secret of the links with `partner` (the partner then holds it),
// and whether it is one of the pair's own (not the older mirror's one).
bool PartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner);
bool PartnerHoldsPairLinkSecret(HeaderDocument& header, const std::string& partner);

// Takes the secret of the links with `partner` out of the header and saves it (a value this
// node cannot open is as good as none: the partner is refused until the administrator pairs
// the two again): 0, or -1 with errno.
int ForgetLinkSecret(HeaderDocument& header, const std::string& partner);

// Whether partner `partner` must prove a secret (its node's
// `must_prove_link`): set with its secret, kept also when that secret is lost later, and set for
// every partner added to a running mirror; a session of its name that proves none is then no
// older mirror's. MarkPartnerMustProveLink sets it and saves the header: 0, or -1 with errno.
bool PartnerMustProveLink(HeaderDocument& header, const std::string& partner);
int MarkPartnerMustProveLink(HeaderDocument& header, const std::string& partner);
// The same without the save (a header being made is saved whole by its maker).
int MarkPartnerMustProveLinkDeferred(HeaderDocument& header, const std::string& partner);

}  // namespace duplane
