#pragma once

#include <string>
#include <vector>

#include "console/model/network_interface.h"
#include "foundation/memory/shared_ptr.h"

// A server's network set-up as its replies report it: the network interfaces, the active
// ports, the listen and no-listen ports and the default listen port. Filled by the controller
// from the replies of "getNetworkInterfaces", "getDefaultListenPort", "getActivePorts",
// "getNoListenPorts" and "getListenPorts"; the network pages read it and edit the listen and
// no-listen lists. The three port lists hold no two equal entries and no empty entry.
//
// Owned by the server's connection; used from the UI thread and the controller's workers in
// turn, without a lock.
class LumivaneServerNetworkInterfaces {
 public:
  // The iSCSI port a server serves on when it names none.
  static constexpr int kDefaultListenPort = 3260;
  using Ports = std::vector<SharedPtr<LumivaneNetworkInterface>>;

  LumivaneServerNetworkInterfaces() = default;
  virtual ~LumivaneServerNetworkInterfaces() = default;
  LumivaneServerNetworkInterfaces(const LumivaneServerNetworkInterfaces&) = delete;
  LumivaneServerNetworkInterfaces& operator=(const LumivaneServerNetworkInterfaces&) = delete;

  // The getters by index take an index below the list's count.
  int GetInterfaceCount() const { return static_cast<int>(interfaces_.size()); }
  SharedPtr<NetworkInterface> GetInterface(int index) const { return interfaces_.at(index); }
  int GetActivePortCount() const { return static_cast<int>(activePorts_.size()); }
  SharedPtr<LumivaneNetworkInterface> GetActivePort(int index) const { return activePorts_.at(index); }
  int GetNoListenPortCount() const { return static_cast<int>(noListenPorts_.size()); }
  SharedPtr<LumivaneNetworkInterface> GetNoListenPort(int index) const { return noListenPorts_.at(index); }
  int GetListenPortCount() const { return static_cast<int>(listenPorts_.size()); }
  SharedPtr<LumivaneNetworkInterface> GetListenPort(int index) const { return listenPorts_.at(index); }
  ZIZPortNumber GetDefaultListenPort() const { return defaultListenPort_; }

  bool HasActivePort(const LumivaneNetworkInterface& port) const { return Holds(activePorts_, port); }
  bool HasNoListenPort(const LumivaneNetworkInterface& port) const { return Holds(noListenPorts_, port); }
  bool HasListenPort(const LumivaneNetworkInterface& port) const { return Holds(listenPorts_, port); }
  bool HasNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) const;
  bool HasListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) const;
  // The active ports or, failing that, the no-listen ports hold the pair.
  bool IsActiveOrNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) const;

  // Append a new entry unless the address or the port is empty or the list holds the pair.
  void AddNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port);
  void AddListenPort(const WWTIPAddress& address, const ZIZPortNumber& port);
  // Remove the first entry equal to the pair, unless the address or the port is empty.
  void RemoveNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port);
  void RemoveListenPort(const WWTIPAddress& address, const ZIZPortNumber& port);
  // The entries' "address:port" texts in list order joined by ","; empty for an empty list.
  std::string GetNoListenPortsText() const;
  std::string GetListenPortsText() const;

  // Replaces the interfaces by one per piece of the reply's "Value" split at "," (an invalid or
  // empty piece gives 0.0.0.0; duplicates kept).
  void SetInterfaces(const std::string& replyText);
  // The reply's "Value" as the default listen port; 3260 when it is empty or "0"; a value
  // outside 1 to 65535 leaves the port as it was.
  void SetDefaultListenPort(const std::string& replyText);
  // Fills the no-listen, the listen and then the active ports from their replies: one entry per
  // piece of "Value" split at ",", dropping empty entries and repeats.
  void SetPorts(const std::string& activeReply, const std::string& noListenReply,
                const std::string& listenReply);

 private:
  static bool Holds(const Ports& ports, const LumivaneNetworkInterface& port);
  static void Add(Ports& ports, const WWTIPAddress& address, const ZIZPortNumber& port);
  static void Remove(Ports& ports, const WWTIPAddress& address, const ZIZPortNumber& port);
  static std::string Text(const Ports& ports);
  static void Fill(Ports& ports, const std::string& replyText);

  std::vector<SharedPtr<NetworkInterface>> interfaces_;
  Ports activePorts_;
  Ports noListenPorts_;
  Ports listenPorts_;
  ZIZPortNumber defaultListenPort_;
};
