// The partner description text: every partner field is one pair whose value lists the field's
// value for each node as "#p<node>=<value>" items separated by ";".
#include <arpa/inet.h>
#include <string.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/base64_reader.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

constexpr char kParse[] = "Lv_Partner_Info::Parse";
constexpr char kParseField[] = "Lv_Partner_Info::ParseField";
constexpr uint32_t kMalformed = os::kErrorInvalidData;  // 13
constexpr char kOutOfRange[] = "%s: A number is too large for its field.";

// One row of the table that drives Parse: the pair's name, matched without regard to case, the
// code that ParseField takes for it, and whether a missing pair, or one whose value is null,
// refuses the whole description.
struct FieldName {
  const char* name;
  uint32_t code;
  bool required;
};

// In the order the fields are parsed: the target name first, since it starts a node's fresh
// description that the other fields fill in.
constexpr FieldName kFields[] = {
    {"PartnerTargetName", Lv_Partner_Info::kFieldTargetName, true},
    {"NodeType", Lv_Partner_Info::kFieldNodeType, false},
    {"NodeFlags", Lv_Partner_Info::kFieldNodeFlags, false},
    {"tasks", Lv_Partner_Info::kFieldTasks, false},
    {"SnapshotMapping", Lv_Partner_Info::kFieldSnapshotMapping, false},
    {"Priority", Lv_Partner_Info::kFieldPriority, true},
    {"Replicator", Lv_Partner_Info::kFieldReplicator, false},
    {"JournalStorages", Lv_Partner_Info::kFieldJournalStorages, false},
    {"PartnerIP", Lv_Partner_Info::kFieldPartnerIp, true},
    {"AuthChapType", Lv_Partner_Info::kFieldAuthType, true},
    {"AuthChapLogin", Lv_Partner_Info::kFieldChapLogin, true},
    {"AuthChapPassword", Lv_Partner_Info::kFieldChapPassword, true},
    {"AuthMChapName", Lv_Partner_Info::kFieldMChapName, true},
    {"AuthMChapSecret", Lv_Partner_Info::kFieldMChapSecret, true},
    {"LUN", Lv_Partner_Info::kFieldLun, false},
    {"LinkSecret", Lv_Partner_Info::kFieldLinkSecret, false},
};

// These fields never reach the log as text: ParseField leaves the item out of its message for a
// malformed one, and Parse logs the field's name in place of its value.
bool IsSecretField(uint32_t field) {
  return field == Lv_Partner_Info::kFieldChapPassword ||
         field == Lv_Partner_Info::kFieldMChapSecret || field == Lv_Partner_Info::kFieldLinkSecret;
}

// The leading decimal number of a value into `*out` (0 without digits): false when it does not
// fit the field, which makes the value malformed rather than another number.
template <typename Field>
bool LeadingNumber(std::string_view text, Field* out) {
  uint64_t value = 0;
  // The limit is the largest value of the field's own type, so a uint32_t takes 4294967295 and
  // refuses 4294967296 instead of wrapping to 0. On failure `*out` keeps what it held.
  if (!ParseLeadingDecimal(text, std::numeric_limits<Field>::max(), &value)) return false;
  *out = static_cast<Field>(value);
  return true;
}

// The iSCSI binary form "0b" + Base64 into the credential field: false when it is malformed or
// does not fit.
bool DecodeBinaryCredential(std::string_view encoded, char (&field)[kCredentialSize]) {
  // Decoding goes into a local buffer first, so a malformed value leaves the credential field as
  // it was. `size` goes in as the room available and is then used as the number of bytes decoded.
  uint8_t bytes[kCredentialSize];
  size_t size = sizeof bytes;
  if (Base64Decode(encoded, bytes, &size) == nullptr) return false;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, bytes, size);
  return true;
}

// The first two characters choose the form: after "0b" the rest is Base64, anything else is stored
// as it stands. A plain credential that itself begins with "0b" therefore has to be sent encoded.
bool StoreCredential(std::string_view value, char (&field)[kCredentialSize]) {
  if (value.substr(0, 2) == "0b") return DecodeBinaryCredential(value.substr(2), field);
  // The longest plain text is kCredentialSize - 1 characters, which leaves room for the
  // terminating zero.
  if (value.size() >= kCredentialSize) return false;
  // Clearing the whole field supplies that zero and removes the tail of a longer credential stored
  // before.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, value.data(), value.size());
  return true;
}

bool IsUsableAddress(const std::string& text) {
  in_addr address{};
  if (text.size() > 15 || inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  return address.s_addr != 0 && address.s_addr != 0xFFFFFFFFu;
}

// "address:kind:port:priority" channels separated by ",".
bool ParseChannels(std::string_view text, Lv_Partner_Info& node) {
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view channel = text.substr(0, comma);
    const size_t first = channel.find(':');
    // A missing colon is carried on as npos, so the one test of `third` below covers all three.
    const size_t second = first == std::string_view::npos ? first : channel.find(':', first + 1);
    const size_t third = second == std::string_view::npos ? second : channel.find(':', second + 1);
    // An empty value, or one that ends in a comma, yields an empty channel and is refused here.
    if (channel.empty() || third == std::string_view::npos) return false;
    const std::string address(channel.substr(0, first));
    const std::string_view kind = channel.substr(first + 1, second - first - 1);
    if (!IsUsableAddress(address) || (kind != "sync" && kind != "heartbeat")) return false;
    ChannelAddress entry;
    std::memcpy(entry.partner_address, address.data(), address.size());
    if (!LeadingNumber(channel.substr(second + 1, third - second - 1), &entry.partner_port) ||
        !LeadingNumber(channel.substr(third + 1), &entry.priority)) {
      return false;
    }
    (kind == "sync" ? node.sync_channels : node.heartbeat_channels).push_back(entry);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The result is a format whose %s takes the function name. ApplyValue asks only for the four
// credential fields, so the default case stands for the MCHAP secret.
const char* DecodeFailure(uint32_t field) {
  switch (field) {
    case Lv_Partner_Info::kFieldChapLogin:
      return "%s: Unable to decode the CHAP login.";
    case Lv_Partner_Info::kFieldChapPassword:
      return "%s: Unable to decode the CHAP password.";
    case Lv_Partner_Info::kFieldMChapName:
      return "%s: Unable to decode the MCHAP name.";
    default:
      return "%s: Unable to decode the MCHAP secret.";
  }
}

// Applies one item's value to its node: 0, 13 or 87.
uint32_t ApplyValue(uint32_t field, std::string_view value, Lv_Partner_Info& node) {
  // Logs the reason and yields 13, so that a case can refuse its value in a single return
  // expression.
  const auto fail = [](const char* message) {
    LogAlways(message, kParseField);
    return kMalformed;
  };
  switch (field) {
    case Lv_Partner_Info::kFieldTargetName:
      if (value.empty()) return fail("%s: The name of the node should not be empty.");
      // The assignment replaces the whole node, so anything set on it earlier is lost. Moving the
      // target name behind another field in kFields would wipe that field's value, and a second
      // name for the same number starts the node again.
      node = Lv_Partner_Info(std::string(value).c_str());
      return 0;
    case Lv_Partner_Info::kFieldNodeType:
      return LeadingNumber(value, &node.node_type) ? 0 : fail(kOutOfRange);
    case Lv_Partner_Info::kFieldPriority:
      return LeadingNumber(value, &node.priority) ? 0 : fail(kOutOfRange);
    case Lv_Partner_Info::kFieldReplicator:
      return LeadingNumber(value, &node.replicator) ? 0 : fail(kOutOfRange);
    case Lv_Partner_Info::kFieldLun:
      return LeadingNumber(value, &node.lun) ? 0 : fail(kOutOfRange);
    case Lv_Partner_Info::kFieldNodeFlags:
      return LeadingNumber(value, &node.node_flags) ? 0 : fail(kOutOfRange);
    case Lv_Partner_Info::kFieldSnapshotMapping: {
      uint64_t mapping = 0;
      if (!LeadingNumber(value, &mapping)) return fail(kOutOfRange);
      // Every number but 0 turns the mapping on; a value without digits reads as 0 and turns it
      // off.
      node.snapshot_mapping = mapping != 0;
      return 0;
    }
    case Lv_Partner_Info::kFieldJournalStorages:
      node.journal_storages.assign(value);
      return 0;
    case Lv_Partner_Info::kFieldTasks:
      node.tasks.assign(value);
      return 0;
    case Lv_Partner_Info::kFieldAuthType:
      // The view ends at the item's ";" and not at a zero, so a function that takes a C string
      // needs a copy.
      if (ParseAuthChapType(std::string(value).c_str(), &node.auth_type) != 0) {
        return fail("%s: Unable to precess an unknown authentication type.");
      }
      return 0;
    case Lv_Partner_Info::kFieldChapLogin:
    case Lv_Partner_Info::kFieldChapPassword:
    case Lv_Partner_Info::kFieldMChapName:
    case Lv_Partner_Info::kFieldMChapSecret: {
      // The reference keeps the array type, so StoreCredential still knows the size of the field
      // it fills.
      char(&target)[kCredentialSize] = field == Lv_Partner_Info::kFieldChapLogin ? node.chap_login
                                       : field == Lv_Partner_Info::kFieldChapPassword
                                           ? node.chap_password
                                       : field == Lv_Partner_Info::kFieldMChapName
                                           ? node.mchap_name
                                           : node.mchap_secret;
      return StoreCredential(value, target) ? 0 : fail(DecodeFailure(field));
    }
    case Lv_Partner_Info::kFieldPartnerIp:
      return ParseChannels(value, node) ? 0 : fail("%s: Unable to parse the portals set.");
    case Lv_Partner_Info::kFieldLinkSecret: {
      if (value.empty()) return 0;  // none for this partner
      std::string text(value);
      std::optional<std::string> secret = LinkSecretOfRequest(text.c_str());
      // The copy is wiped before the result is tested, so both outcomes clear it. explicit_bzero
      // is used because a plain memset of a buffer about to be freed may be optimised away.
      explicit_bzero(text.data(), text.size());
      if (!secret) return fail("%s: The link secret is not 64 hexadecimal digits.");
      // A secret set by an earlier item is wiped before the assignment can release its buffer.
      explicit_bzero(node.link_secret.data(), node.link_secret.size());
      node.link_secret = std::move(*secret);
      return 0;
    }
    default:
      LogAlways("%s: Unknown field code %u.", kParseField, field);
      return os::kErrorInvalidParameter;
  }
}

}  // namespace

// Applies the items from left to right and stops at the first failure. Those before it stay
// applied in `nodes`, so a caller must discard the map on any result but 0, as Parse does. A null
// or empty text has no items and succeeds.
uint32_t Lv_Partner_Info::ParseField(uint32_t field, const char* text,
                                     std::map<uint32_t, Lv_Partner_Info>& nodes) {
  std::string_view rest = text != nullptr ? text : "";
  if (rest.empty()) return 0;
  while (true) {
    // The split at ";" comes before anything else, so a value cannot contain one. A final ";"
    // leaves an empty last item, which is malformed.
    const size_t end = rest.find(';');
    const std::string_view item = rest.substr(0, end);
    const std::string_view after = end == std::string_view::npos ? "" : rest.substr(end + 1);
    // Only the first "=" separates, so a value may hold more of them: "#p1=0bYQ==" gives the tag
    // "#p1" and the value "0bYQ==", with the Base64 padding intact.
    const size_t equals = item.find('=');
    const std::string_view tag = item.substr(0, equals);
    // 4294967295 and above name no node: the number is malformed, not another node's.
    uint32_t number = 0;
    // The digit test is needed because LeadingNumber takes a text without digits as 0, which would
    // make "#px" mean node 0.
    const bool numbered = tag.size() > 2 && tag.substr(0, 2) == "#p" &&
                          tag[2] >= '0' && tag[2] <= '9' && LeadingNumber(tag.substr(2), &number) &&
                          number != 0xFFFFFFFFu;
    if (equals == std::string_view::npos || !numbered) {
      const std::string value(item);
      const std::string following(after);
      // For a secret field neither the item nor the text after it is logged, since the following
      // items hold the secrets of other nodes.
      if (IsSecretField(field)) {
        LogAlways("%s: Malformed item of the field %u.", kParseField, field);
      } else {
        LogAlways("%s: Malformed item of the field %u: \"%s\" before \"%s\".", kParseField, field,
                  value.c_str(), following.c_str());
      }
      return kMalformed;
    }
    // The subscript creates the node the first time its number appears; later fields with that
    // number find the same entry.
    const uint32_t result =
        ApplyValue(field, item.substr(equals + 1), nodes[number]);
    if (result != 0) return result;
    if (end == std::string_view::npos) return 0;
    rest = after;
  }
}

// Gathers the values first and then parses them in the order of kFields, so the order of the
// caller's pairs does not matter. Returns 87 without any pair or a required one, and 13 for a
// malformed value. `out` is touched only after every field has succeeded.
uint32_t Lv_Partner_Info::Parse(const ssc::NameValuePair* pairs, uint32_t count,
                                std::vector<Lv_Partner_Info>& out) {
  const char* values[std::size(kFields)] = {};
  bool any = false;
  // A count of 0 means that the list ends at a null name. With another count that name still ends
  // it early.
  for (uint32_t i = 0; pairs != nullptr && (count == 0 || i < count); ++i) {
    if (pairs[i].name == nullptr) break;
    any = true;
    for (size_t f = 0; f < std::size(kFields); ++f) {
      // The last pair of a name wins, even when its value is null. Unknown names are skipped,
      // though they do count as pairs for the check below.
      if (strcasecmp(pairs[i].name, kFields[f].name) == 0) values[f] = pairs[i].value;
    }
  }
  if (!any) return os::kErrorInvalidParameter;
  for (size_t f = 0; f < std::size(kFields); ++f) {
    if (kFields[f].required && values[f] == nullptr) {
      LogAlways(
          "%s: Unable to parse partner's data - some of the critical parameters haven't been "
          "specified.",
          kParse);
      return os::kErrorInvalidParameter;
    }
  }
  std::map<uint32_t, Lv_Partner_Info> nodes;
  for (size_t f = 0; f < std::size(kFields); ++f) {
    if (values[f] == nullptr) continue;
    LogDetail("%s: Parsing the \"%s\" string.", kParse,
              IsSecretField(kFields[f].code) ? kFields[f].name : values[f]);
    if (ParseField(kFields[f].code, values[f], nodes) != 0) return kMalformed;
  }
  // The map is ordered by number, so node 2 comes before node 10 whatever the order in the text.
  // The nodes go behind those `out` already holds.
  for (auto& [number, node] : nodes) out.push_back(std::move(node));
  return 0;
}

}  // namespace duplane
