#pragma once

// One storage server's network-boot (DHCP) configuration as the console holds it: the document
// that "GetDHCPConfig" answers, its queries, and the commands that change it.
//
// The document's root `configuration` carries the global boot path; its `subnet` children (each
// known by its `gateway`) hold `pool` (address range) and `host` (reservation) elements.
// Addresses and masks are unsigned 32-bit decimal numbers in host byte order. An address
// argument of 0 or 0xFFFFFFFF means that no address is given.
//
// Failures are Windows error codes: Load returns its code; the queries, the element factories,
// CreateCommand and the command builders leave theirs as the calling thread's last error
// (os::ThreadError), 0 on success. Every value a query names is a number written into it, or
// the element is found by walking, so no text of the document or of the user shapes a query.
//
// Owned by the network-boot page; UI thread (Load and the commands block it for at most the
// control connection's time-out).

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/xml/document.h"
#include "platform/os/error.h"

class CDhcpCommand;
class CLVResponse;
class LVCommandBuilder;
class SnapinItem;

enum class DhcpCommandKind { kCreate = 0, kEdit = 1, kRemove = 2, kNone = 3 };

class DhcpConfiguration {
 public:
  DhcpConfiguration() = default;
  DhcpConfiguration(const DhcpConfiguration&) = delete;
  DhcpConfiguration& operator=(const DhcpConfiguration&) = delete;

  // Keeps `server` and reloads the document from it: 0, or 1251 (not connected: nothing is
  // sent), 1156 (the request could not be sent), 1627 (refused; the last error text is the
  // reply's `context`), 1650 (no `configuration` in the reply), 1465 (it does not parse). A
  // failure drops the document and leaves its text as the last error text. While a node dialog
  // works on the document, 0 without a change: its command's element would otherwise be left
  // in a document no pane shows, and its accepted change with it.
  os::ErrorCode Load(const SharedPtr<SnapinItem>& server);
  // Whether a node dialog works on the document now (the panes set it around the dialog).
  void SetEditing(bool editing) { editing_ = editing; }
  std::string GetLastErrorText() const { return lastErrorText_; }

  // The root element; empty without a document (5023).
  xml::XmlElement GetRoot() const;
  // Node lists (an empty list is a success) and elements (1287 when none matches).
  xml::XmlNodeList GetSubnets() const;
  xml::XmlElement FindSubnet(std::uint32_t gateway) const;  // 87 for no gateway
  xml::XmlNodeList GetPools(std::uint32_t gateway) const;
  xml::XmlElement FindPool(const std::string& name, std::uint32_t lower, std::uint32_t upper) const;
  // With both bounds the hosts of every subnet in [lower, upper]; else those of the gateway's
  // subnet; else every host.
  xml::XmlNodeList GetHosts(std::uint32_t gateway, std::uint32_t lower, std::uint32_t upper) const;
  xml::XmlElement FindHost(std::uint32_t address) const;

  // New elements, appended to the document at once: a `subnet` with the netmask 255.255.255.0; a
  // `pool` with lower and upper at the subnet's network address (when its gateway and netmask
  // are given); a `host` at `gateway` masked by the subnet's netmask with the MAC address
  // 00:00:00:00:00:00 (when the netmask is given). Empty with the last error set on failure.
  xml::XmlElement NewSubnetElement();
  xml::XmlElement NewPoolElement(std::uint32_t gateway);
  xml::XmlElement NewHostElement(std::uint32_t gateway);

  // A command on `element` with this configuration as its owner; none with the last error set
  // (5023 without a document, or Init's status).
  SharedPtr<CDhcpCommand> CreateCommand(const char* name, DhcpCommandKind kind, const xml::XmlElement& element);
  // The nine changes: each finds or appends its element, makes the command and stores its extra
  // parameter; none with the last error set when the element is not there.
  SharedPtr<CDhcpCommand> SetGlobalPath();
  SharedPtr<CDhcpCommand> CreateSubnetwork();
  SharedPtr<CDhcpCommand> EditSubnetwork(std::uint32_t gateway);
  SharedPtr<CDhcpCommand> RemoveSubnetwork(std::uint32_t gateway);
  SharedPtr<CDhcpCommand> CreateIpRange(std::uint32_t gateway);
  SharedPtr<CDhcpCommand> RemoveIpRange(std::uint32_t gateway, const std::string& name, std::uint32_t lower,
                                        std::uint32_t upper);
  // The removal of the range `pool` of this document itself (a list row's own element): the
  // console's ranges carry no name to find them by. Without a gateway (ranges shown from the
  // root) the command names the pool's own subnet. 1287 for an empty or other element.
  SharedPtr<CDhcpCommand> RemoveIpRange(std::uint32_t gateway, const xml::XmlElement& pool);
  SharedPtr<CDhcpCommand> CreateStaticHost(std::uint32_t gateway);
  SharedPtr<CDhcpCommand> EditStaticHost(std::uint32_t gateway, std::uint32_t address);
  SharedPtr<CDhcpCommand> RemoveStaticHost(std::uint32_t gateway, std::uint32_t address);

  // Sends `builder` with every attribute of `element` (when valid) appended in document order,
  // on the server's main connection: 0 (the reply judges), 5023 (no server), 2250 (not
  // connected), 88 (the connection failed). For CDhcpCommand::Execute.
  os::ErrorCode SendCommand(LVCommandBuilder& builder, CLVResponse& reply, const xml::XmlElement& element);

 private:
  xml::XmlNodeList Query(const std::string& xpath) const;
  xml::XmlElement QueryOne(const std::string& xpath) const;
  // The nine builders' common steps: a command on `element` (none when it is empty) with one
  // extra parameter (none when `parameter` is null).
  SharedPtr<CDhcpCommand> Build(const char* name, DhcpCommandKind kind, const xml::XmlElement& element,
                                const char* parameter, const std::string& value);

  std::string lastErrorText_;
  xml::XmlDocument document_;
  SharedPtr<SnapinItem> server_;
  bool editing_ = false;
};

// The text of the reply's `context` (the server's reason for a refusal); else its description
// (the client's reason for not sending a command, or the server's for not answering); empty
// when there is neither.
std::string DhcpReplyContext(CLVResponse& reply);

// What a missing number of the document reads as, and an address argument that names nothing.
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// A gateway, bound or address argument that names nothing (0 or 0xFFFFFFFF).
inline bool IsNoAddress(std::uint32_t address) { return address == 0 || address == 0xFFFFFFFFu; }
