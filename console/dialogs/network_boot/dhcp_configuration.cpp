/*
 * Fetches a server's DHCP configuration as XML, keeps it as a document in memory and answers
 * lookups on it through XPath. Lookups also report through the thread's error value, which
 * QueryOne and FindPool read directly after Query, so nothing that changes it may come between.
 * New elements are appended to the live document at once, before any command is sent. Commands
 * send their changes through SendCommand, which uses the server remembered by Load.
 */
#include "console/dialogs/network_boot/dhcp_configuration.h"

#include <cstdio>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/model/connection.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/xml/node_list.h"

namespace {

// The server item's connection when it is logged in; empty otherwise.
SharedPtr<Connection> ConnectedServer(const SharedPtr<SnapinItem>& server) {
  if (server.Get() == nullptr) return {};
  const SharedPtr<Connection>& connection = server->GetConnection();
  // An existing connection is not enough; in any state but connected it is treated as absent.
  if (connection.Get() == nullptr || connection->GetState() != Connection::kConnected) return {};
  return connection;
}

// The format must hold exactly one %u. A condition with two numbers is therefore joined from two
// calls, and the short expressions used here fit the buffer with a ten-digit value.
std::string Printed(const char* format, std::uint32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string DhcpReplyContext(CLVResponse& reply) {
  const xml::XmlElement context = reply.GetElement("context");
  // A context element without child nodes counts as no context, and the reply's description is
  // used instead.
  if (!context.IsValid() || context.GetChildNodes().GetCount() == 0) return reply.GetDescription();
  return context.GetText();
}

os::ErrorCode DhcpConfiguration::Load(const SharedPtr<SnapinItem>& server) {
  // During editing neither the document nor the remembered server is replaced, so elements held by
  // the editor stay part of the current document. The caller still gets success.
  if (editing_) return os::kErrorSuccess;
  server_ = server;
  lastErrorText_.clear();
  os::ErrorCode result = os::kErrorSuccess;
  const SharedPtr<Connection> connection = ConnectedServer(server);
  if (connection.Get() == nullptr) {
    result = os::kErrorOnlyIfConnected;
  } else {
    CLVResponse reply;
    // This judges the transfer only; a refusal by the server arrives as a reply that is not OK and
    // is handled further down.
    if (LumivaneFacade::GetDHCPConfig(connection->GetHostID(), &reply, 0) != LumivaneFacade::kResponseOk) {
      result = os::kErrorDdeFail;
    } else if (reply.IsOK()) {
      const xml::XmlElement configuration = reply.GetElement("configuration");
      std::string text;
      // The text is assigned inside the condition, and only after the element proved valid.
      if (!configuration.IsValid() || (text = configuration.GetXml()).empty()) {
        result = os::kErrorInvalidPatchXml;
      } else {
        if (!document_.IsValid()) document_.Create();
        // Parsing the text again gives the configuration a document of its own, independent of the
        // local reply.
        if (!document_.LoadXml(text)) result = os::kErrorXmlParseError;
      }
    } else {
      result = os::kErrorFunctionFailed;
      lastErrorText_ = DhcpReplyContext(reply);
      if (lastErrorText_.empty()) LoadSystemErrorText(os::kErrorUnidentifiedError, lastErrorText_);
    }
  }
  if (result != os::kErrorSuccess) {
    // A refusal has already stored the server's own words, which this must not overwrite.
    if (lastErrorText_.empty()) LoadSystemErrorText(result, lastErrorText_);
    // After a failed load no old configuration remains, so GetRoot and Query report an invalid
    // state until a load succeeds.
    document_.Release();
  }
  return result;
}

xml::XmlElement DhcpConfiguration::GetRoot() const {
  const xml::XmlElement root = document_.IsValid() ? document_.GetRoot() : xml::XmlElement();
  // Set on success too, so that an error left by an earlier call is not mistaken for this one's.
  os::SetThreadError(root.IsValid() ? os::kErrorSuccess : os::kErrorInvalidState);
  return root;
}

xml::XmlNodeList DhcpConfiguration::Query(const std::string& xpath) const {
  if (!document_.IsValid()) {
    os::SetThreadError(os::kErrorInvalidState);
    return {};
  }
  try {
    xml::XmlNodeList found = document_.GetChildren(xpath);
    os::SetThreadError(os::kErrorSuccess);
    // An empty list is a success here; QueryOne is what turns no match into an error.
    return found;
  } catch (const xml::XmlError&) {
    os::SetThreadError(os::kErrorUnidentifiedError);
    return {};
  }
}

xml::XmlElement DhcpConfiguration::QueryOne(const std::string& xpath) const {
  const xml::XmlNodeList found = Query(xpath);
  // Keeps the error Query reported, such as an invalid state, from being replaced by the one for
  // no match.
  if (os::ThreadError() != os::kErrorSuccess) return {};
  const xml::XmlElement element = found.GetItem(0);
  if (!element.IsValid()) os::SetThreadError(os::kErrorUnidentifiedError);
  return element;
}

xml::XmlNodeList DhcpConfiguration::GetSubnets() const { return Query("//subnet"); }

xml::XmlElement DhcpConfiguration::FindSubnet(std::uint32_t gateway) const {
  // Refused before querying, with an error that differs from the one for a gateway that is not
  // found.
  if (IsNoAddress(gateway)) {
    os::SetThreadError(os::kErrorInvalidParameter);
    return {};
  }
  return QueryOne(Printed("//subnet[@gateway = %u]", gateway));
}

xml::XmlNodeList DhcpConfiguration::GetPools(std::uint32_t gateway) const {
  // Without a gateway the pools of all subnets are returned.
  return Query(IsNoAddress(gateway) ? std::string("//subnet/pool") : Printed("//subnet[@gateway = %u]/pool", gateway));
}

// The numbers narrow the candidates and the name decides among them: bounds 10 and 20 give the
// query //subnet/pool[@lower = 10 and @upper = 20].
xml::XmlElement DhcpConfiguration::FindPool(const std::string& name, std::uint32_t lower, std::uint32_t upper) const {
  // Walked, not queried: the name is the server's or the user's text and must never become part
  // of an expression.
  const xml::XmlNodeList pools = Query(Printed("//subnet/pool[@lower = %u", lower) + Printed(" and @upper = %u]", upper));
  if (os::ThreadError() != os::kErrorSuccess) return {};
  for (int i = 0; i < pools.GetCount(); ++i) {
    const xml::XmlElement pool = pools.GetItem(i);
    // The first pool that matches wins. One without a name attribute is passed over even when an
    // empty name is sought.
    if (pool.IsValid() && pool.HasAttribute("name") && pool.GetAttribute("name", "") == name) return pool;
  }
  os::SetThreadError(os::kErrorUnidentifiedError);
  return {};
}

xml::XmlNodeList DhcpConfiguration::GetHosts(std::uint32_t gateway, std::uint32_t lower, std::uint32_t upper) const {
  // A complete range takes precedence: the gateway is then ignored and hosts of every subnet are
  // compared, both bounds included. With only one bound given, the gateway decides.
  if (!IsNoAddress(lower) && !IsNoAddress(upper)) {
    return Query(Printed("//subnet/host[@ipaddr >= %u", lower) + Printed(" and @ipaddr <= %u]", upper));
  }
  if (!IsNoAddress(gateway)) return Query(Printed("//subnet[@gateway = %u]/host", gateway));
  return Query("//subnet/host");
}

xml::XmlElement DhcpConfiguration::FindHost(std::uint32_t address) const {
  return QueryOne(Printed("//subnet/host[@ipaddr = %u]", address));
}

xml::XmlElement DhcpConfiguration::NewSubnetElement() {
  // GetRoot has set the thread's error already, so a missing document needs no further report.
  xml::XmlElement root = GetRoot();
  if (!root.IsValid()) return {};
  try {
    xml::XmlElement subnet = root.AppendChild("subnet");
    subnet.SetAttribute("netmask", std::to_string(0xFFFFFF00u));
    return subnet;
  } catch (const xml::XmlError&) {
    os::SetThreadError(os::kErrorOutOfMemory);
    return {};
  }
}

xml::XmlElement DhcpConfiguration::NewPoolElement(std::uint32_t gateway) {
  xml::XmlElement subnet = FindSubnet(gateway);
  if (!subnet.IsValid()) return {};
  // An absent attribute reads as 0xFFFFFFFF; the check below decides whether the bounds can be
  // derived.
  const std::uint32_t subnetGateway = subnet.GetAttributeUInt("gateway", 0xFFFFFFFFu);
  const std::uint32_t netmask = subnet.GetAttributeUInt("netmask", 0xFFFFFFFFu);
  try {
    xml::XmlElement pool = subnet.AppendChild("pool");
    if (!IsNoAddress(subnetGateway) && !IsNoAddress(netmask)) {
      pool.SetAttribute("lower", std::to_string(subnetGateway & netmask));
      pool.SetAttribute("upper", std::to_string(subnetGateway & netmask));
    }
    return pool;
  } catch (const xml::XmlError&) {
    os::SetThreadError(os::kErrorOutOfMemory);
    return {};
  }
}

xml::XmlElement DhcpConfiguration::NewHostElement(std::uint32_t gateway) {
  xml::XmlElement subnet = FindSubnet(gateway);
  if (!subnet.IsValid()) return {};
  const std::uint32_t netmask = subnet.GetAttributeUInt("netmask", 0xFFFFFFFFu);
  try {
    xml::XmlElement host = subnet.AppendChild("host");
    // Without a usable netmask the host is still appended, but with neither address attribute.
    if (!IsNoAddress(netmask)) {
      // The gateway passed in can be used directly, because FindSubnet matched the subnet by that
      // same value.
      host.SetAttribute("ipaddr", std::to_string(gateway & netmask));
      host.SetAttribute("hwaddr", "00:00:00:00:00:00");
    }
    return host;
  } catch (const xml::XmlError&) {
    os::SetThreadError(os::kErrorOutOfMemory);
    return {};
  }
}

SharedPtr<CDhcpCommand> DhcpConfiguration::CreateCommand(const char* name, DhcpCommandKind kind,
                                                         const xml::XmlElement& element) {
  if (!document_.IsValid()) {
    os::SetThreadError(os::kErrorInvalidState);
    return {};
  }
  SharedPtr<CDhcpCommand> command(new CDhcpCommand);
  // The command keeps a plain pointer to this configuration, which must therefore outlive the
  // command's sending.
  const os::ErrorCode status = command->Init(kind, name, this, element);
  if (status != os::kErrorSuccess) {
    os::SetThreadError(status);
    return {};
  }
  os::SetThreadError(os::kErrorSuccess);
  return command;
}

os::ErrorCode DhcpConfiguration::SendCommand(LVCommandBuilder& builder, CLVResponse& reply,
                                             const xml::XmlElement& element) {
  if (server_.Get() == nullptr) return os::kErrorInvalidState;
  const SharedPtr<Connection> connection = ConnectedServer(server_);
  // The connection is looked up afresh for each send, so a logout since Load is noticed here.
  if (connection.Get() == nullptr) return os::kErrorNotConnected;
  if (element.IsValid()) {
    try {
      // The caller's extra parameters are in the builder by now; the element's attributes follow
      // them.
      for (const auto& [name, value] : element.GetAttributes()) builder.AddParam(name, value);
    } catch (const xml::XmlError&) {
      return os::kErrorFunctionFailed;
    }
  }
  // Only a failed transfer is an error here. A refusal returns success and stays in the reply for
  // the command to judge.
  if (LumivaneFacade::SendCommand(connection->GetHostID(), &reply, builder.GetXml()) ==
      LumivaneFacade::kResponseFailed) {
    return os::kErrorNetWriteFault;
  }
  return os::kErrorSuccess;
}
