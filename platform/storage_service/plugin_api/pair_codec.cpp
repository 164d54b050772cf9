/*
 * Packs pairs and device listings into one caller buffer and unpacks them with bounds checks. The
 * writers add up the pointer arrays and the texts first, write only when the total fits, and let
 * Finish report the size either way, so a caller can retry with the length it got back. PutPairs
 * fills the pointer slots while TextArea lays the texts behind them. The readers walk the buffer
 * through Reader and copy what they find into owned strings, so a result stays valid after the
 * buffer is gone.
 */
#include "platform/storage_service/plugin_api/pair_codec.h"

#include <cstring>
#include <strings.h>

namespace ssc {
namespace {

// Places texts after a fixed area of pointers, keeping the needed size even when they do not
// fit, so that one pass both measures and writes.
class TextArea {
 public:
  // `start` is the offset of the first text from `base`; it has to equal the size of the pointer
  // arrays in front, or texts would overwrite them.
  TextArea(char* base, uint32_t capacity, size_t start)
      : base_(base), capacity_(capacity), used_(start) {}

  const char* Put(std::string_view text) {
    const size_t at = used_;
    // The total never goes back, so once a text fails to fit, each later one returns null as well.
    used_ += text.size() + 1;
    if (used_ > capacity_) return nullptr;
    std::memcpy(base_ + at, text.data(), text.size());
    base_[at + text.size()] = '\0';
    return base_ + at;
  }
  size_t used() const { return used_; }
  bool fits() const { return used_ <= capacity_; }

 private:
  char* base_;
  uint32_t capacity_;
  size_t used_;
};

size_t TextBytes(const Pairs& pairs) {
  size_t bytes = 0;
  // The 2 covers the terminators of name and value: {"a", "bc"} takes 1 + 2 + 2 = 5 bytes.
  for (const auto& [name, value] : pairs) bytes += name.size() + value.size() + 2;
  return bytes;
}

// Counts one extra slot for the null pair that ends the array, so even an empty list takes 16
// bytes.
size_t PairArrayBytes(const Pairs& pairs) { return (pairs.size() + 1) * sizeof(NameValuePair); }

// Writes a terminated pair array at `slots` with its texts in `texts`.
void PutPairs(const Pairs& pairs, NameValuePair* slots, TextArea& texts) {
  size_t i = 0;
  for (const auto& [name, value] : pairs) {
    slots[i].name = texts.Put(name);
    slots[i].value = texts.Put(value);
    ++i;
  }
  slots[i] = NameValuePair{nullptr, nullptr};
}

Status Finish(size_t needed, uint32_t* length) {
  if (needed > UINT32_MAX) return kStatusInvalidParameter;
  // Compared before *length is overwritten, because until then it still holds the caller's
  // capacity.
  const bool fits = needed <= *length;
  *length = static_cast<uint32_t>(needed);
  return fits ? kStatusSuccess : kStatusBufferTooSmall;
}

// Bounds of a buffer being read.
class Reader {
 public:
  Reader(const void* buffer, uint32_t length)
      : begin_(static_cast<const char*>(buffer)), end_(begin_ + length) {}

  // Compares against the bytes left instead of computing c + bytes, which could run past the
  // buffer. With 10 bytes left, a request for 16 fails.
  bool Holds(const void* p, size_t bytes) const {
    const char* c = static_cast<const char*>(p);
    return begin_ != nullptr && c >= begin_ && c <= end_ && bytes <= size_t(end_ - c);
  }
  std::optional<std::string> Text(const char* p) const {
    if (p == nullptr) return std::string();
    // A pointer to the very end passes here, but the search then covers zero bytes, finds no
    // terminator and refuses it.
    if (!Holds(p, 0)) return std::nullopt;
    const void* zero = std::memchr(p, 0, size_t(end_ - p));
    if (zero == nullptr) return std::nullopt;
    return std::string(p, static_cast<const char*>(zero));
  }
  std::optional<Pairs> PairsAt(const NameValuePair* at) const {
    Pairs pairs;
    // Each step is checked against the buffer, so an array without its null name ends in nullopt
    // instead of running on.
    for (;; ++at) {
      if (!Holds(at, sizeof(NameValuePair))) return std::nullopt;
      NameValuePair pair;
      // Copied out because the buffer being read need not be aligned for a NameValuePair.
      std::memcpy(&pair, at, sizeof pair);
      if (pair.name == nullptr) return pairs;
      auto name = Text(pair.name);
      auto value = Text(pair.value);
      if (!name || !value) return std::nullopt;
      pairs.emplace_back(std::move(*name), std::move(*value));
    }
  }
  bool EntryAt(const void* at, DeviceEntry* entry) const {
    if (!Holds(at, sizeof(DeviceEntry))) return false;
    std::memcpy(entry, at, sizeof *entry);
    return true;
  }
  std::optional<DeviceListing> DeviceOf(const DeviceEntry& entry) const {
    auto name = Text(entry.name);
    if (!name) return std::nullopt;
    DeviceListing device{std::move(*name), {}};
    // A null pair array reads as a device without pairs, not as an error.
    if (entry.pairs != nullptr) {
      auto pairs = PairsAt(entry.pairs);
      if (!pairs) return std::nullopt;
      device.pairs = std::move(*pairs);
    }
    return device;
  }

 private:
  const char* begin_;
  const char* end_;
};

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so strncasecmp stays within both views, which need not be
  // zero-terminated.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

const char* FindValue(const NameValuePair* pairs, uint32_t count, std::string_view name) {
  if (pairs == nullptr) return nullptr;
  for (uint32_t i = 0; i < count && pairs[i].name != nullptr; ++i) {
    if (EqualsNoCase(pairs[i].name, name)) return pairs[i].value ? pairs[i].value : "";
  }
  return nullptr;
}

// Keeps order and duplicates: a name given twice yields two entries here, while FindValue sees
// only the first.
Pairs CopyPairs(const NameValuePair* pairs, uint32_t count) {
  Pairs copy;
  if (pairs == nullptr) return copy;
  for (uint32_t i = 0; i < count && pairs[i].name != nullptr; ++i) {
    copy.emplace_back(pairs[i].name, pairs[i].value ? pairs[i].value : "");
  }
  return copy;
}

Status WriteAnswer(const Pairs& pairs, void* buffer, uint32_t* length) {
  if (length == nullptr) return kStatusInvalidParameter;
  // One pair {"a", "bc"} needs 32 bytes of slots and 5 of text. With *length 36 nothing is written
  // and 37 is reported.
  const size_t needed = PairArrayBytes(pairs) + TextBytes(pairs);
  if (needed <= *length) {
    // A null buffer is refused only when the answer would fit, so a caller can ask for the size
    // with a null buffer and length 0.
    if (buffer == nullptr) return kStatusInvalidParameter;
    TextArea texts(static_cast<char*>(buffer), *length, PairArrayBytes(pairs));
    PutPairs(pairs, static_cast<NameValuePair*>(buffer), texts);
  }
  return Finish(needed, length);
}

Status WriteDeviceEntry(const DeviceListing& device, void* buffer, uint32_t* length) {
  if (length == nullptr) return kStatusInvalidParameter;
  const size_t fixed = sizeof(DeviceEntry) + PairArrayBytes(device.pairs);
  const size_t needed = fixed + device.name.size() + 1 + TextBytes(device.pairs);
  if (needed <= *length) {
    if (buffer == nullptr) return kStatusInvalidParameter;
    char* base = static_cast<char*>(buffer);
    auto* entry = reinterpret_cast<DeviceEntry*>(base);
    auto* slots = reinterpret_cast<NameValuePair*>(base + sizeof(DeviceEntry));
    TextArea texts(base, *length, fixed);
    entry->name = texts.Put(device.name);
    entry->pairs = slots;
    PutPairs(device.pairs, slots, texts);
  }
  return Finish(needed, length);
}

Status WriteDeviceList(const std::vector<DeviceListing>& devices, void* buffer,
                       uint32_t* length) {
  if (length == nullptr) return kStatusInvalidParameter;
  // The entries and every pair array come before the first text. Two devices with one pair each
  // give 3 * 16 + 2 * 32 = 112, the offset where the texts start.
  size_t fixed = (devices.size() + 1) * sizeof(DeviceEntry);
  size_t texts_bytes = 0;
  for (const DeviceListing& d : devices) {
    fixed += PairArrayBytes(d.pairs);
    texts_bytes += d.name.size() + 1 + TextBytes(d.pairs);
  }
  const size_t needed = fixed + texts_bytes;
  if (needed <= *length) {
    if (buffer == nullptr) return kStatusInvalidParameter;
    char* base = static_cast<char*>(buffer);
    auto* entries = reinterpret_cast<DeviceEntry*>(base);
    auto* slots = reinterpret_cast<NameValuePair*>(base + (devices.size() + 1) * sizeof(DeviceEntry));
    TextArea texts(base, *length, fixed);
    for (size_t i = 0; i < devices.size(); ++i) {
      entries[i].name = texts.Put(devices[i].name);
      entries[i].pairs = slots;
      PutPairs(devices[i].pairs, slots, texts);
      // Steps over this device's pairs and their null pair, matching what PairArrayBytes counted.
      slots += devices[i].pairs.size() + 1;
    }
    entries[devices.size()] = DeviceEntry{nullptr, nullptr};
  }
  return Finish(needed, length);
}

Status WriteRefusal(Status status, const std::string& reason, void* buffer, uint32_t* length) {
  const Status written = WriteAnswer({{kRefusalReason, reason}}, buffer, length);
  // The caller's failure status is returned only once the reason has been written; otherwise the
  // writer's own status tells the caller to come back with more room.
  return written == kStatusSuccess ? status : written;
}

std::optional<Pairs> ReadAnswer(const void* buffer, uint32_t length) {
  Reader reader(buffer, length);
  return reader.PairsAt(static_cast<const NameValuePair*>(buffer));
}

std::optional<DeviceListing> ReadDeviceEntry(const void* buffer, uint32_t length) {
  Reader reader(buffer, length);
  DeviceEntry entry;
  if (!reader.EntryAt(buffer, &entry)) return std::nullopt;
  return reader.DeviceOf(entry);
}

std::optional<std::vector<DeviceListing>> ReadDeviceList(const void* buffer, uint32_t length) {
  Reader reader(buffer, length);
  std::vector<DeviceListing> devices;
  for (const char* at = static_cast<const char*>(buffer);; at += sizeof(DeviceEntry)) {
    DeviceEntry entry;
    if (!reader.EntryAt(at, &entry)) return std::nullopt;
    // Both fields must be null to end the list; an entry with only a null name is read as a device
    // with an empty name.
    if (entry.name == nullptr && entry.pairs == nullptr) return devices;
    auto device = reader.DeviceOf(entry);
    // One malformed device rejects the whole list, so a caller never gets a partial one.
    if (!device) return std::nullopt;
    devices.push_back(std::move(*device));
  }
}

}  // namespace ssc
