/*
 * Turns a server's replies into lists of interfaces and ports and lets the listen and no-listen
 * lists be edited afterwards. Each list reply is cut into pieces at the commas of its Value text.
 * The port lists grow only through Add, whether from a reply or by an edit, so one function keeps
 * them free of repeats and empty entries.
 */
#include "console/model/server_network_interfaces.h"

#include <algorithm>

#include "foundation/network/response_text.h"
#include "foundation/text/text_lists.h"

namespace {

std::vector<std::string> ValuePieces(const std::string& replyText) {
  std::vector<std::string> pieces;
  SplitString(GetResponseChildText(replyText, "Value"), pieces, ",");
  return pieces;
}

}  // namespace

// Compares by value through IsEqual, not by pointer. Entries are dereferenced unchecked, which
// works because Add stores only newly made objects.
bool LumivaneServerNetworkInterfaces::Holds(const Ports& ports, const LumivaneNetworkInterface& port) {
  return std::any_of(ports.begin(), ports.end(),
                     [&](const SharedPtr<LumivaneNetworkInterface>& p) { return p->IsEqual(port); });
}

bool LumivaneServerNetworkInterfaces::HasNoListenPort(const WWTIPAddress& address,
                                                      const ZIZPortNumber& port) const {
  return Holds(noListenPorts_, LumivaneNetworkInterface(address, port));
}

bool LumivaneServerNetworkInterfaces::HasListenPort(const WWTIPAddress& address,
                                                    const ZIZPortNumber& port) const {
  return Holds(listenPorts_, LumivaneNetworkInterface(address, port));
}

bool LumivaneServerNetworkInterfaces::IsActiveOrNoListenPort(const WWTIPAddress& address,
                                                             const ZIZPortNumber& port) const {
  const LumivaneNetworkInterface pair(address, port);
  return Holds(activePorts_, pair) || Holds(noListenPorts_, pair);
}

void LumivaneServerNetworkInterfaces::Add(Ports& ports, const WWTIPAddress& address,
                                          const ZIZPortNumber& port) {
  SharedPtr<LumivaneNetworkInterface> entry(new LumivaneNetworkInterface(address, port));
  // Both tests work on the entry as it would be stored; a rejected one is released on return with
  // its only pointer.
  if (entry->IsEmpty() || Holds(ports, *entry)) return;
  ports.push_back(entry);
}

void LumivaneServerNetworkInterfaces::Remove(Ports& ports, const WWTIPAddress& address,
                                             const ZIZPortNumber& port) {
  if (address.IsEmpty() || port.IsEmpty()) return;
  const auto found = std::find_if(ports.begin(), ports.end(), [&](const SharedPtr<LumivaneNetworkInterface>& p) {
    return p->IsEqual(address, port);
  });
  // One erase is enough, since Add lets no pair in twice; a pair that is not there changes
  // nothing.
  if (found != ports.end()) ports.erase(found);
}

void LumivaneServerNetworkInterfaces::AddNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) {
  Add(noListenPorts_, address, port);
}
void LumivaneServerNetworkInterfaces::AddListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) {
  Add(listenPorts_, address, port);
}
void LumivaneServerNetworkInterfaces::RemoveNoListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) {
  Remove(noListenPorts_, address, port);
}
void LumivaneServerNetworkInterfaces::RemoveListenPort(const WWTIPAddress& address, const ZIZPortNumber& port) {
  Remove(listenPorts_, address, port);
}

std::string LumivaneServerNetworkInterfaces::Text(const Ports& ports) {
  std::string text;
  for (const SharedPtr<LumivaneNetworkInterface>& port : ports) {
    // Entries A:3260 and B:3261 give "A:3260,B:3261", with no comma at either end.
    if (!text.empty()) text += ",";
    text += port->GetText();
  }
  return text;
}

std::string LumivaneServerNetworkInterfaces::GetNoListenPortsText() const { return Text(noListenPorts_); }
std::string LumivaneServerNetworkInterfaces::GetListenPortsText() const { return Text(listenPorts_); }

void LumivaneServerNetworkInterfaces::SetInterfaces(const std::string& replyText) {
  interfaces_.clear();
  for (const std::string& piece : ValuePieces(replyText)) {
    // Pushed directly, without Add's tests, so the list keeps one entry per piece at that piece's
    // position.
    interfaces_.push_back(SharedPtr<NetworkInterface>(new NetworkInterface(piece)));
  }
}

void LumivaneServerNetworkInterfaces::SetDefaultListenPort(const std::string& replyText) {
  const std::string value = GetResponseChildText(replyText, "Value");
  // Zero is no usable port, so "0" counts as no answer and gives 3260, while "3261" goes on to
  // SetValueText.
  if (value.empty() || value == "0") {
    defaultListenPort_.SetValue(kDefaultListenPort);
    return;
  }
  defaultListenPort_.SetValueText(value);
}

void LumivaneServerNetworkInterfaces::Fill(Ports& ports, const std::string& replyText) {
  // Clearing first makes the reply replace the list: a Value of "A:3260,B:3260,A:3260" leaves two
  // entries, A then B.
  ports.clear();
  for (const std::string& piece : ValuePieces(replyText)) {
    const LumivaneNetworkInterface entry(piece);
    Add(ports, entry.GetAddress(), entry.GetPort());
  }
}

void LumivaneServerNetworkInterfaces::SetPorts(const std::string& activeReply,
                                               const std::string& noListenReply,
                                               const std::string& listenReply) {
  // The parameters come in another order than these fills, and all three are strings, so swapped
  // arguments would still compile.
  Fill(noListenPorts_, noListenReply);
  Fill(listenPorts_, listenReply);
  Fill(activePorts_, activeReply);
}
