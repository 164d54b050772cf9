// What a header keeps of its mirror's partner links: the link secret, sealed (header_secrets.h)
// as a parameter of the local node, and for each partner node whether that partner holds it
// (its links then prove it, and only it). A header of an older mirror has neither. The secret
// is never logged. Each call holds the document's lock for its duration.
#pragma once

#include <optional>
#include <string>

namespace duplane {

class HeaderDocument;

// The header's link secret: none when it has none; none with errno EACCES when it has one that
// this node's key cannot open.
std::optional<std::string> ReadLinkSecret(HeaderDocument& header);
// Its sealed form as the header keeps it; empty when it has none.
std::string SealedLinkSecret(HeaderDocument& header);
// Stores `secret` sealed and saves the header: 0, or -1 with errno (EACCES without the key).
int WriteLinkSecret(HeaderDocument& header, const std::string& secret);

// Whether the partner node `partner` holds the link secret.
bool PartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner);
// Records that `partner` holds it and saves the header: 0, or -1 with errno (ENOENT for a
// partner the header has no node for).
int MarkPartnerHoldsLinkSecret(HeaderDocument& header, const std::string& partner);

}  // namespace duplane
