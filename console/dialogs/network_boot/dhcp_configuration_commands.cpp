// The nine changes of a DHCP configuration: which element each works on, how a new one starts
// and which extra parameter it carries.
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"

SharedPtr<CDhcpCommand> DhcpConfiguration::Build(const char* name, DhcpCommandKind kind,
                                                 const xml::XmlElement& element, const char* parameter,
                                                 const std::string& value) {
  // An empty element stops here without touching the last error, so the code left by the query or
  // element factory that returned it still reaches the caller.
  if (!element.IsValid()) return {};
  SharedPtr<CDhcpCommand> command = CreateCommand(name, kind, element);
  if (command.Get() == nullptr) return {};
  if (parameter != nullptr) command->SetParam(parameter, value);
  return command;
}

namespace {

// The subnet a range or reservation command names: the caller's gateway, else that of the
// element's own subnet (the panes show every subnet's ranges and reservations from the root).
std::string SubnetGateway(std::uint32_t gateway, const xml::XmlElement& element) {
  // A gateway that names a subnet is used as it stands. An empty element also returns here,
  // because it has no parent to ask; the text is then unused, as Build stops on that element.
  if (!IsNoAddress(gateway) || !element.IsValid()) return std::to_string(gateway);
  const xml::XmlElement subnet = element.GetChild("..");
  return subnet.IsValid() ? subnet.GetAttribute("gateway", "") : std::string();
}

}  // namespace

SharedPtr<CDhcpCommand> DhcpConfiguration::SetGlobalPath() {
  return Build("SetGlobalPath", DhcpCommandKind::kEdit, GetRoot(), nullptr, {});
}

SharedPtr<CDhcpCommand> DhcpConfiguration::CreateSubnetwork() {
  return Build("CreateSubnetwork", DhcpCommandKind::kCreate, NewSubnetElement(), nullptr, {});
}

SharedPtr<CDhcpCommand> DhcpConfiguration::EditSubnetwork(std::uint32_t gateway) {
  // The key comes from the argument and not from the element, so it stays the gateway the subnet
  // was found by, even if the element's own `gateway` is edited before the command runs.
  return Build("EditSubnetwork", DhcpCommandKind::kEdit, FindSubnet(gateway), "key", std::to_string(gateway));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::RemoveSubnetwork(std::uint32_t gateway) {
  return Build("RemoveSubnetwork", DhcpCommandKind::kRemove, FindSubnet(gateway), "key", std::to_string(gateway));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::CreateIpRange(std::uint32_t gateway) {
  return Build("CreateIpRange", DhcpCommandKind::kCreate, NewPoolElement(gateway), "gateway", std::to_string(gateway));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::RemoveIpRange(std::uint32_t gateway, const std::string& name,
                                                         std::uint32_t lower, std::uint32_t upper) {
  return Build("RemoveIpRange", DhcpCommandKind::kRemove, FindPool(name, lower, upper), "gateway",
               std::to_string(gateway));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::RemoveIpRange(std::uint32_t gateway, const xml::XmlElement& pool) {
  if (!GetRoot().IsValid()) return {};
  if (!pool.IsValid() || pool.GetName() != "pool") {
    // GetRoot has just succeeded, so a code must be set here; otherwise the caller would get no
    // command and no reason for it.
    os::SetThreadError(os::kErrorUnidentifiedError);
    return {};
  }
  return Build("RemoveIpRange", DhcpCommandKind::kRemove, pool, "gateway", SubnetGateway(gateway, pool));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::CreateStaticHost(std::uint32_t gateway) {
  return Build("CreateStaticHost", DhcpCommandKind::kCreate, NewHostElement(gateway), "gateway",
               std::to_string(gateway));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::EditStaticHost(std::uint32_t gateway, std::uint32_t address) {
  // The reservation is found by its address alone; `gateway` does not narrow the search. The
  // element is kept because both Build and SubnetGateway need it.
  const xml::XmlElement host = FindHost(address);
  return Build("EditStaticHost", DhcpCommandKind::kEdit, host, "gateway", SubnetGateway(gateway, host));
}

SharedPtr<CDhcpCommand> DhcpConfiguration::RemoveStaticHost(std::uint32_t gateway, std::uint32_t address) {
  const xml::XmlElement host = FindHost(address);
  return Build("RemoveStaticHost", DhcpCommandKind::kRemove, host, "gateway", SubnetGateway(gateway, host));
}
