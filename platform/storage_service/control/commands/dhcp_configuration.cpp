#include "platform/storage_service/control/commands/dhcp_configuration.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/storage_service/control/commands/xml_tree.h"
#include "platform/wire/xml/parsing.h"

namespace storage_service::control {
namespace {

constexpr char kRootName[] = "configuration";
constexpr char kFileName[] = "config/dhcp_configuration.xml";
constexpr std::uint64_t kNoAddress = 0xFFFFFFFFu;
// The console reads "getcfg"'s answer in one reply of at most 2 MiB: a longer document could be
// kept but never loaded again, so nothing could be changed or removed from the console. The
// rest of the 2 MiB is the reply's own text around the document.
constexpr std::size_t kMostDocumentBytes = (std::size_t{2} << 20) - 1024;

// The attributes that hold numbers, with the largest value each takes.
struct NumberAttribute {
  std::string_view name;
  std::uint64_t largest;
};
constexpr NumberAttribute kNumberAttributes[] = {
    {"gateway", 0xFFFFFFFFu}, {"netmask", 0xFFFFFFFFu}, {"lower", 0xFFFFFFFFu},
    {"upper", 0xFFFFFFFFu},   {"permission", 0xFFFFFFFFu}, {"ipaddr", 0xFFFFFFFFu},
    {"interface", 0xFFFFFFFFu}, {"lun", 0xFFFFFFFFu}, {"proto", 0xFFFFFFFFu},
    {"port", 0xFFFFu}};

// The value of decimal digits only, up to `largest`; nullopt for anything else.
std::optional<std::uint64_t> DecimalValue(std::string_view text, std::uint64_t largest) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  if (text.empty() || fault != std::errc() || stop != end || value > largest) return std::nullopt;
  return value;
}

// Why `attributes` cannot become an element's attributes as they stand, or nullopt.
std::optional<std::string> AttributesRefusal(const DhcpConfiguration::Attributes& attributes) {
  // Setting an attribute looks through those already set: a line of many thousands would hold
  // the document, and every other client's change, for minutes before the reader refused it.
  if (attributes.size() > xml::detail::kMaxAttributesPerElement) {
    return "the line gives " + std::to_string(attributes.size()) + " options, more than the " +
           std::to_string(xml::detail::kMaxAttributesPerElement) + " attributes an element may have";
  }
  std::set<std::string_view> seen;
  for (const auto& [name, value] : attributes) {
    // Checked by its first value and kept with its last, a repeated gateway or address would
    // pass every check of sameness.
    if (!seen.insert(name).second) return "the option '-" + name + "' is given more than once";
    // Written as an attribute but read back as a namespace declaration, it would take the
    // elements out of every query of the console, and no later change could remove it.
    if (name == "xmlns") return std::string("'xmlns' cannot be an attribute: it declares a namespace");
    for (const NumberAttribute& number : kNumberAttributes) {
      if (name == number.name && !DecimalValue(value, number.largest)) {
        return "the value '" + value + "' of '" + name + "' is not a number from 0 to " +
               std::to_string(number.largest);
      }
    }
  }
  return std::nullopt;
}

const std::string* Find(const DhcpConfiguration::Attributes& attributes, std::string_view name) {
  for (const auto& [attribute, value] : attributes) {
    if (attribute == name) return &value;
  }
  return nullptr;
}

// Two numbers are the same address when both read as the same number (as the console's queries
// compare them).
bool SameNumber(const std::string& left, std::string_view right) {
  const auto a = DecimalValue(left, kNoAddress);
  const auto b = DecimalValue(right, kNoAddress);
  return a && b && *a == *b;
}

// The subnet whose `gateway` is `gateway`, found by walking: no value from a command ever
// becomes part of a query.
XmlTreeElement FindSubnet(const XmlTreeElement& root, std::string_view gateway) {
  for (XmlTreeElement& subnet : root.Children("subnet")) {
    if (SameNumber(subnet.Attribute("gateway", ""), gateway)) return subnet;
  }
  return {};
}

std::string NoSubnet(std::string_view gateway) {
  return "there is no subnet with the gateway '" + std::string(gateway) + "'";
}

// A subnet needs a gateway that no other subnet has: every command finds a subnet by it.
std::optional<std::string> GatewayRefusal(const XmlTreeElement& root,
                                          const DhcpConfiguration::Attributes& attributes,
                                          const XmlTreeElement& itself) {
  const std::string* gateway = Find(attributes, "gateway");
  if (gateway == nullptr || *DecimalValue(*gateway, kNoAddress) == 0 ||
      *DecimalValue(*gateway, kNoAddress) == kNoAddress) {
    return std::string("a subnet needs a gateway address");
  }
  const XmlTreeElement other = FindSubnet(root, *gateway);
  if (other.IsValid() && other != itself) {
    return "a subnet with the gateway '" + *gateway + "' exists already";
  }
  return std::nullopt;
}

// The reservation of `attributes`' address in `subnet`.
XmlTreeElement FindHost(const XmlTreeElement& subnet, const DhcpConfiguration::Attributes& attributes) {
  const std::string* address = Find(attributes, "ipaddr");
  if (address == nullptr) return {};
  for (XmlTreeElement& host : subnet.Children("host")) {
    if (SameNumber(host.Attribute("ipaddr", ""), *address)) return host;
  }
  return {};
}

// Whether any subnet has a reservation of `address` other than `itself`.
bool AddressReserved(const XmlTreeElement& root, const std::string& address, const XmlTreeElement& itself) {
  for (XmlTreeElement& subnet : root.Children("subnet")) {
    for (XmlTreeElement& host : subnet.Children("host")) {
      if (SameNumber(host.Attribute("ipaddr", ""), address) && host != itself) {
        return true;
      }
    }
  }
  return false;
}

// A range whose lower bound lies above its upper one holds no address, and no reader of the
// document could tell which bound was meant.
std::optional<std::string> ReversedRangeRefusal(const DhcpConfiguration::Attributes& attributes) {
  const std::string* lower = Find(attributes, "lower");
  const std::string* upper = Find(attributes, "upper");
  if (lower == nullptr || upper == nullptr) return std::nullopt;
  if (*DecimalValue(*lower, kNoAddress) <= *DecimalValue(*upper, kNoAddress)) return std::nullopt;
  return "the range's lower bound '" + *lower + "' lies above its upper bound '" + *upper + "'";
}

std::string EmptyDocument() { return std::string("<") + kRootName + "/>"; }

}  // namespace

DhcpConfiguration::DhcpConfiguration(std::string dataFolder)
    : path_((std::filesystem::path(dataFolder) / kFileName).string()) {}

std::optional<std::string> DhcpConfiguration::Loaded() {
  if (text_) return std::nullopt;
  os::FileInfo info;
  const os::ErrorCode looked = os::QueryFileInfo(path_, &info);
  if (looked == os::kErrorFileNotFound || looked == os::kErrorPathNotFound) {
    text_ = EmptyDocument();
    return std::nullopt;
  }
  if (looked != os::kErrorSuccess) {
    return "cannot read the DHCP configuration '" + path_ + "': " + os::ErrorText(looked);
  }
  std::string reason;
  const std::unique_ptr<XmlTree> document = XmlTree::Load(path_, &reason);
  const XmlTreeElement root = document != nullptr ? document->Root() : XmlTreeElement();
  if (!root.IsValid()) return "cannot read the DHCP configuration '" + path_ + "': " + reason;
  if (root.Name() != kRootName) {
    return "cannot read the DHCP configuration '" + path_ + "': its root element is '" + root.Name() +
           "', not '" + kRootName + "'";
  }
  text_ = root.Xml();
  return std::nullopt;
}

std::optional<std::string> DhcpConfiguration::DocumentXml(std::string* error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (auto fault = Loaded()) {
    *error = *fault;
    return std::nullopt;
  }
  return text_;
}

std::optional<std::string> DhcpConfiguration::Modify(
    const std::function<std::optional<std::string>(XmlTreeElement& root)>& edit) {
  std::lock_guard<std::mutex> hold(lock_);
  if (auto fault = Loaded()) return fault;
  std::string reason;
  const std::unique_ptr<XmlTree> document = XmlTree::Parse(*text_, xml::detail::TextEncoding::kUtf8, nullptr, &reason);
  if (document == nullptr) return "the DHCP configuration in memory does not parse";
  XmlTreeElement root = document->Root();
  std::string changed;
  try {
    if (auto refusal = edit(root)) return refusal;
    changed = root.Xml();
  } catch (const XmlTreeFault& fault) {
    return std::string("the change does not fit the document: ") + fault.what();
  }
  // A document over the bound (written by hand) may still shrink, so that it can be mended.
  if (changed.size() > kMostDocumentBytes && changed.size() >= text_->size()) {
    return "the DHCP configuration would be " + std::to_string(changed.size()) + " bytes long, more than the " +
           std::to_string(kMostDocumentBytes) + " bytes the console reads";
  }
  // A text no reader could take back (a control character in a value) is never written.
  if (!IsReadableXmlText(changed)) return std::string("a value holds a character the document cannot carry");
  const os::ErrorCode written = os::ReplaceFileContent(path_, "<?xml version=\"1.0\"?>\n" + changed + "\n");
  if (written != os::kErrorSuccess) return "cannot write '" + path_ + "': " + os::ErrorText(written);
  text_ = std::move(changed);
  return std::nullopt;
}

std::optional<std::string> DhcpConfiguration::SetGlobal(const Attributes& attributes) {
  if (auto refusal = AttributesRefusal(attributes)) return refusal;
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    root.ReplaceAttributes(attributes);
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::AddSubnet(const Attributes& attributes) {
  if (auto refusal = AttributesRefusal(attributes)) return refusal;
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    if (auto refusal = GatewayRefusal(root, attributes, {})) return refusal;
    XmlTreeElement subnet = root.AppendChild("subnet");
    subnet.ReplaceAttributes(attributes);
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::EditSubnet(std::string_view key, const Attributes& attributes) {
  if (auto refusal = AttributesRefusal(attributes)) return refusal;
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    XmlTreeElement subnet = FindSubnet(root, key);
    if (!subnet.IsValid()) return NoSubnet(key);
    if (auto refusal = GatewayRefusal(root, attributes, subnet)) return refusal;
    subnet.ReplaceAttributes(attributes);
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::RemoveSubnet(std::string_view key) {
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    XmlTreeElement subnet = FindSubnet(root, key);
    if (!subnet.IsValid()) return NoSubnet(key);
    subnet.Remove();
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::AddToSubnet(std::string_view gateway, std::string_view element,
                                                          const Attributes& attributes) {
  if (auto refusal = AttributesRefusal(attributes)) return refusal;
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    XmlTreeElement subnet = FindSubnet(root, gateway);
    if (!subnet.IsValid()) return NoSubnet(gateway);
    if (element == "host") {
      const std::string* address = Find(attributes, "ipaddr");
      if (address == nullptr) return std::string("a reservation needs an address");
      if (AddressReserved(root, *address, {})) return "the address '" + *address + "' is reserved already";
    }
    if (element == "pool") {
      if (auto refusal = ReversedRangeRefusal(attributes)) return refusal;
    }
    XmlTreeElement child = subnet.AppendChild(element);
    child.ReplaceAttributes(attributes);
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::RemovePool(std::string_view gateway, const Attributes& attributes) {
  const std::string* name = Find(attributes, "name");
  const std::string* lower = Find(attributes, "lower");
  const std::string* upper = Find(attributes, "upper");
  if (lower == nullptr || upper == nullptr) return std::string("a range is named by its lower and upper bound");
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    // Two subnets may hold ranges with the same bounds: the gateway, when it names a subnet,
    // says whose. Without one the first such range of any subnet goes.
    const XmlTreeElement named = FindSubnet(root, gateway);
    std::vector<XmlTreeElement> subnets = named.IsValid() ? std::vector<XmlTreeElement>{named} : root.Children("subnet");
    for (XmlTreeElement& subnet : subnets) {
      for (XmlTreeElement& pool : subnet.Children("pool")) {
        const bool sameName = name != nullptr ? pool.HasAttribute("name") && pool.Attribute("name", "") == *name
                                              : !pool.HasAttribute("name");
        if (sameName && SameNumber(pool.Attribute("lower", ""), *lower) &&
            SameNumber(pool.Attribute("upper", ""), *upper)) {
          pool.Remove();
          return std::nullopt;
        }
      }
    }
    return "there is no range from '" + *lower + "' to '" + *upper + "'";
  });
}

std::optional<std::string> DhcpConfiguration::EditHost(std::string_view gateway, const Attributes& attributes) {
  if (auto refusal = AttributesRefusal(attributes)) return refusal;
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    const XmlTreeElement subnet = FindSubnet(root, gateway);
    if (!subnet.IsValid()) return NoSubnet(gateway);
    XmlTreeElement host = FindHost(subnet, attributes);
    if (!host.IsValid()) return std::string("there is no such reservation in the subnet");
    host.ReplaceAttributes(attributes);
    return std::nullopt;
  });
}

std::optional<std::string> DhcpConfiguration::RemoveHost(std::string_view gateway, const Attributes& attributes) {
  return Modify([&](XmlTreeElement& root) -> std::optional<std::string> {
    const XmlTreeElement subnet = FindSubnet(root, gateway);
    if (!subnet.IsValid()) return NoSubnet(gateway);
    XmlTreeElement host = FindHost(subnet, attributes);
    if (!host.IsValid()) return std::string("there is no such reservation in the subnet");
    host.Remove();
    return std::nullopt;
  });
}

}  // namespace storage_service::control
