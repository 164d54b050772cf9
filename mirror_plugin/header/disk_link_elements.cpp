#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "mirror_plugin/header/disk_element_kinds.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

constexpr uint32_t kLinkEntries = kLinkTableSize / sizeof(LVDSK_LINK);

uint32_t CountCode(uint32_t table) {
  return table == kParamDataLinks ? kParamDataLinkCount : kParamControlLinkCount;
}

}  // namespace

int DiskTransportElement::EnumLinks(HeaderElementList& list, int32_t type) {
  if (type != kLinkAll && type != kLinkData && type != kLinkControl && type != kLinkMixed) {
    return FailWith(errno_value::kInvalid);
  }
  if (Block() == nullptr) return -1;
  list.Clear();
  struct Table {
    uint32_t code;
    bool wanted;
  };
  const Table tables[] = {
      {kParamDataLinks, type == kLinkAll || type == kLinkData || type == kLinkMixed},
      {kParamControlLinks, type == kLinkAll || type == kLinkControl}};
  for (const Table& table : tables) {
    if (!table.wanted) continue;
    const uint64_t count = ParameterValue(CountCode(table.code), 4).value_or(0);
    for (uint32_t entry = 0; entry < count && entry < kLinkEntries; ++entry) {
      std::unique_ptr<HeaderObject> link(new (std::nothrow)
                                             DiskLinkElement(holder(), index(), table.code, entry));
      if (!link || !list.Append(std::move(link))) {
        list.Clear();
        return FailWith(errno_value::kNoMemory);
      }
    }
  }
  return 0;
}

LVDSK_LINK* DiskLinkElement::Entry() const {
  LVDSK_PARAMETER* record = Parameter(table_);
  LVDSK_HEADER* block = Block();
  if (record == nullptr || block == nullptr || record->data_offset == 0) {
    errno = errno_value::kNoDevice;
    return nullptr;
  }
  const uint64_t count = ParameterValue(CountCode(table_), 4).value_or(0);
  const uint64_t room = DiskParameter_DataSize(record) / sizeof(LVDSK_LINK);
  if (entry_ >= count || entry_ >= room) {
    errno = errno_value::kRange;
    return nullptr;
  }
  return static_cast<LVDSK_LINK*>(DiskParameter_Data(block, record)) + entry_;
}

uint32_t DiskLinkElement::GetId() {
  if (table_ == kParamDataLinks) return entry_ + 1;
  const uint64_t data_links = ParameterValue(kParamDataLinkCount, 4).value_or(0);
  return static_cast<uint32_t>(data_links) + entry_ + 1;
}

std::unique_ptr<ParameterElement> DiskLinkElement::GetParameter(const char*) {
  errno = errno_value::kNoEntry;
  return nullptr;
}

int32_t DiskLinkElement::GetType() { return table_ == kParamDataLinks ? kLinkData : kLinkControl; }

uint16_t DiskLinkElement::GetPriority() {
  const LVDSK_LINK* entry = Entry();
  if (entry == nullptr) return 0;
  return entry->priority != 0 ? entry->priority : 1;
}

int DiskLinkElement::SetPriority(uint16_t priority) {
  LVDSK_LINK* entry = Entry();
  if (entry == nullptr) return -1;
  entry->priority = priority;
  return 0;
}

uint32_t DiskLinkElement::GetConnections() {
  if (table_ != kParamDataLinks) return 1;
  // The connections of every data link are one parameter of the device's image.
  const DiskPlace device(holder(), 0);
  LVDSK_PARAMETER* record = device.Parameter(kParamDataConnections);
  if (record == nullptr) return 1;
  const auto* data = static_cast<const uint8_t*>(DiskParameter_Data(Block(), record));
  if (data[0] == 0) return 1;
  return static_cast<uint32_t>(device.ParameterValue(kParamDataConnections, 4).value_or(1));
}

int DiskLinkElement::SetConnections(uint32_t connections) {
  if (table_ != kParamDataLinks) return LinkElement::SetConnections(connections);
  return DiskPlace(holder(), 0)
      .SetParameter(kParamDataConnections, &connections, sizeof connections);
}

Ipv4Endpoint DiskLinkElement::GetLocal() {
  Ipv4Endpoint endpoint{};
  endpoint.family = kIpv4Family;
  return endpoint;
}

Ipv4Endpoint DiskLinkElement::GetPeer() {
  Ipv4Endpoint endpoint{};
  endpoint.family = kIpv4Family;
  const LVDSK_LINK* entry = Entry();
  if (entry == nullptr) return endpoint;
  endpoint.port = entry->port;
  const std::string text(entry->address, strnlen(entry->address, sizeof entry->address));
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1 || address.s_addr == 0) {
    errno = errno_value::kFault;
    endpoint.address = 0xFFFFFFFFu;
    return endpoint;
  }
  endpoint.address = address.s_addr;
  return endpoint;
}

int DiskLinkElement::SetPeer(const Ipv4Endpoint& endpoint) {
  LVDSK_LINK* entry = Entry();
  if (entry == nullptr) return -1;
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = endpoint.address;
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr ||
      std::strlen(text) >= sizeof entry->address) {
    return FailWith(errno_value::kInvalid);
  }
  std::memset(entry->address, 0, sizeof entry->address);
  std::memcpy(entry->address, text, std::strlen(text));
  entry->port = endpoint.port;
  entry->priority = 0;
  return 0;
}

}  // namespace duplane
