/*
 * Turns a node's interface list into its byte form and back. The writers append to a growing
 * vector field by field; the readers walk the buffer with one offset that each Take helper
 * advances, so the order of calls is the layout. A field added to or moved in a writer must change
 * in the matching reader and in the record sizes too, or later fields are read from the wrong
 * place.
 */
#include "mirror_plugin/core/interface_list_buffer.h"

#include <cstring>

#include "mirror_plugin/core/little_endian.h"

namespace duplane {
namespace {

// Indexed by version; entry 0 only fills the place, as the loader returns before using it. Each
// size is the sum of the fields read per record, for version 2: 4 + 4 + 4 + 8 = 20.
constexpr size_t kInterfaceRecordSizes[] = {0, 4, 20, 37};

void AppendListBytes(std::vector<uint8_t>* out, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

void AppendListWord(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  // Eight bytes hold the widest field, so `bytes` must not exceed 8.
  uint8_t field[8];
  PutLittleEndian(field, value, bytes);
  AppendListBytes(out, field, static_cast<size_t>(bytes));
}

void AppendListHostName(std::vector<uint8_t>* out, const NodeInterfaces& list) {
  // The extra byte is the terminator that c_str() guarantees; the reader finds the end of the name
  // by it.
  AppendListBytes(out, list.host_name.c_str(), list.host_name.size() + 1);
}

// The host name at the buffer's start; the offset after its terminator (the whole buffer when
// it has none).
size_t ReadListHostName(const uint8_t* buffer, size_t length, std::string* name) {
  const void* end = length == 0 ? nullptr : std::memchr(buffer, 0, length);
  const size_t size = end == nullptr ? length : static_cast<const uint8_t*>(end) - buffer;
  name->assign(reinterpret_cast<const char*>(buffer), size);
  return end == nullptr ? length : size + 1;
}

// Reads the four octets at `*at` into `field` and moves on.
void TakeOctets(const uint8_t* buffer, size_t* at, std::array<uint8_t, 4>* field) {
  std::memcpy(field->data(), buffer + *at, 4);
  *at += 4;
}

// Does no bounds check of its own: the caller must have made sure that `bytes` bytes are left at
// `*at`.
uint64_t TakeListWord(const uint8_t* buffer, size_t* at, int bytes) {
  const uint64_t value = LittleEndian(buffer + *at, bytes);
  *at += static_cast<size_t>(bytes);
  return value;
}

}  // namespace

std::vector<uint8_t> InterfaceListBuffer(const NodeInterfaces& list, uint16_t version) {
  std::vector<uint8_t> out;
  if (version != 1) AppendListHostName(&out, list);
  for (const InterfaceRecord& entry : list.interfaces) {
    AppendListBytes(&out, entry.address.data(), 4);
    if (version == 2) {
      AppendListBytes(&out, entry.net_mask.data(), 4);
      AppendListWord(&out, entry.port, 4);
      AppendListWord(&out, entry.speed, 8);
    } else if (version == 3) {
      out.push_back(entry.flag);
      AppendListWord(&out, entry.mtu, 4);
      AppendListBytes(&out, entry.dns.data(), 4);
      AppendListBytes(&out, entry.dhcp.data(), 4);
      AppendListBytes(&out, entry.gateway.data(), 4);
      AppendListBytes(&out, entry.net_mask.data(), 4);
      AppendListWord(&out, entry.port, 4);
      AppendListWord(&out, entry.speed, 8);
    }
  }
  return out;
}

std::vector<uint8_t> ControlInterfaceListBuffer(const NodeInterfaces& list) {
  std::vector<uint8_t> out;
  AppendListHostName(&out, list);
  AppendListWord(&out, list.interfaces.empty() ? 0 : list.interfaces.front().port, 4);
  for (const InterfaceRecord& entry : list.interfaces) AppendListBytes(&out, entry.address.data(), 4);
  return out;
}

void LoadInterfaceList(const uint8_t* buffer, size_t length, uint32_t version, NodeInterfaces* list) {
  list->level = version;
  if (version < 1 || version > 3) return;
  // The offset is at most `length`, with or without a terminator, so the subtraction below cannot
  // wrap.
  size_t at = version == 1 ? 0 : ReadListHostName(buffer, length, &list->host_name);
  const size_t record = kInterfaceRecordSizes[version];
  // Rounding down keeps every read in the loop inside the buffer: in version 2, 50 bytes with a
  // 5-byte name leave 45, which gives 2 records and 5 bytes unread. Entries left from an earlier
  // load are replaced.
  list->interfaces.assign((length - at) / record, InterfaceRecord{});
  for (InterfaceRecord& entry : list->interfaces) {
    TakeOctets(buffer, &at, &entry.address);
    if (version == 2) {
      TakeOctets(buffer, &at, &entry.net_mask);
      entry.port = static_cast<uint32_t>(TakeListWord(buffer, &at, 4));
      entry.speed = TakeListWord(buffer, &at, 8);
    } else if (version == 3) {
      entry.flag = buffer[at++];
      entry.mtu = static_cast<uint32_t>(TakeListWord(buffer, &at, 4));
      TakeOctets(buffer, &at, &entry.dns);
      TakeOctets(buffer, &at, &entry.dhcp);
      TakeOctets(buffer, &at, &entry.gateway);
      TakeOctets(buffer, &at, &entry.net_mask);
      entry.port = static_cast<uint32_t>(TakeListWord(buffer, &at, 4));
      entry.speed = TakeListWord(buffer, &at, 8);
    }
  }
}

void LoadControlInterfaceList(const uint8_t* buffer, size_t length, uint32_t version,
                              NodeInterfaces* list) {
  list->level = version;
  size_t at = ReadListHostName(buffer, length, &list->host_name);
  list->interfaces.clear();
  // Too short for the port, which includes a name without terminator: the list stays empty, with
  // level and host name already set.
  if (length - at < 4) return;
  const uint32_t port = static_cast<uint32_t>(TakeListWord(buffer, &at, 4));
  list->interfaces.assign((length - at) / 4, InterfaceRecord{});
  for (InterfaceRecord& entry : list->interfaces) {
    TakeOctets(buffer, &at, &entry.address);
    entry.port = port;
  }
}

}  // namespace duplane
