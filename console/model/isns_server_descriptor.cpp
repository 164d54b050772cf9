/*
 * Describes an iSNS server by a port and either an address or a host name, and edits lists of such
 * servers. The constructors settle which of the two is filled, and Matches and ToText use the host
 * name whenever there is one. Adding and removing both go by IsSame, so entries are found by value
 * and not by pointer.
 */
#include "console/model/isns_server_descriptor.h"

#include <utility>

#include "foundation/values/text_compare.h"

iSNSServerDescriptor::iSNSServerDescriptor(const WWTIPAddress& address, const ZIZPortNumber& port)
    : port_(port), address_(address) {}

iSNSServerDescriptor::iSNSServerDescriptor(std::string hostName, const ZIZPortNumber& port)
    : port_(port), hostName_(std::move(hostName)) {}

iSNSServerDescriptor::iSNSServerDescriptor(const std::string& addressOrName, const std::string& portText)
    : port_(portText), address_(addressOrName) {
  if (address_.IsEmpty()) hostName_ = addressOrName;
}

// A host name alone is enough to count as filled, even without a port; an address needs its port.
bool iSNSServerDescriptor::IsEmpty() const { return (address_.IsEmpty() || port_.IsEmpty()) && hostName_.empty(); }

// Nothing is resolved here: an entry holding a name differs from one holding that host's address.
bool iSNSServerDescriptor::IsSame(const iSNSServerDescriptor* other) const {
  return other != nullptr && port_.GetPort() == other->port_.GetPort() &&
         EqualsIgnoringCase(hostName_, other->hostName_) && address_.IsEqual(other->address_);
}

bool iSNSServerDescriptor::Matches(const std::string& addressOrName, const std::string& portText) const {
  if (ZIZPortNumber(portText).GetPort() != port_.GetPort()) return false;
  if (!hostName_.empty()) return EqualsIgnoringCase(hostName_, addressOrName);
  return address_.IsEqual(WWTIPAddress(addressOrName));
}

std::string iSNSServerDescriptor::ToText() const {
  return (hostName_.empty() ? address_.GetValueText() : hostName_) + ":" + port_.GetValueText();
}

bool RemoveISNSServer(iSNSServers* list, const SharedPtr<iSNSServerDescriptor>& server) {
  if (list == nullptr || server.Get() == nullptr) return false;
  for (auto at = list->begin(); at != list->end(); ++at) {
    if (at->Get() != nullptr && (*at)->IsSame(server.Get())) {
      // The erase invalidates the iterator, so the function returns at once; a second equal entry
      // would stay.
      list->erase(at);
      return true;
    }
  }
  return false;
}

void AddISNSServer(iSNSServers* list, const SharedPtr<iSNSServerDescriptor>& server) {
  if (list == nullptr || server.Get() == nullptr) return;
  for (const SharedPtr<iSNSServerDescriptor>& entry : *list) {
    if (entry.Get() != nullptr && entry->IsSame(server.Get())) return;
  }
  list->push_back(server);
}
