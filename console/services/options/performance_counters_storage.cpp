/*
 * Fetches, decodes and looks up counter descriptions per server. RequestCounterList takes text
 * from the installed source, decodes it and replaces the server's entry in a static table;
 * FindCounter and FindCounters read that entry through ServerList. The table stands outside the
 * store object, so descriptions outlast DestroyInstance, whereas the source belongs to the object
 * and has to be installed again on a new one. The sample functions are static and use neither.
 */
#include "console/services/options/performance_counters_storage.h"

#include <map>
#include <memory>
#include <mutex>

#include "foundation/values/host_id/host_id.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

constexpr uint8_t kFormatVersion = 1;
constexpr std::size_t kRecordHeadSize = 10;
// Four bytes of time and eight of value; the version byte is not counted.
constexpr std::size_t kSampleSize = 12;
constexpr int32_t kSampleInterval = 20;

// The descriptions of every server, for the whole run.
struct DescriptionTable {
  std::mutex lock;
  std::map<std::string, SharedPtr<PerformanceCounterList>> servers;
};

DescriptionTable& Descriptions() {
  static DescriptionTable table;
  return table;
}

struct StoreSlot {
  std::mutex lock;
  std::unique_ptr<PerformanceCountersStorage> store;
};

StoreSlot& Slot() {
  static StoreSlot slot;
  return slot;
}

// Starts at the last byte, the most significant one: 34 12 (hex) gives 0x12 first and then 0x1234.
uint64_t LittleEndian(const uint8_t* bytes, std::size_t count) {
  uint64_t value = 0;
  for (std::size_t i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

std::vector<uint8_t> Decode(std::string_view text) {
  // Base64 text is longer than the bytes it stands for, so a buffer of the text's length suffices;
  // it is then cut to the decoded count.
  std::vector<uint8_t> bytes(text.size());
  bytes.resize(Base64Decode0b(text, bytes.data(), bytes.size()));
  return bytes;
}

// The lock covers only the map lookup. The caller holds a share of the list and can walk it
// unlocked, even when RequestCounterList puts a new list in the entry meanwhile.
SharedPtr<PerformanceCounterList> ServerList(const HostID& server) {
  DescriptionTable& table = Descriptions();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto found = table.servers.find(server.GetKey());
  return found == table.servers.end() ? SharedPtr<PerformanceCounterList>() : found->second;
}

}  // namespace

PerformanceCountersStorage& PerformanceCountersStorage::GetInstance() {
  StoreSlot& slot = Slot();
  std::lock_guard<std::mutex> guard(slot.lock);
  if (!slot.store) slot.store.reset(new PerformanceCountersStorage());
  return *slot.store;
}

void PerformanceCountersStorage::DestroyInstance() {
  StoreSlot& slot = Slot();
  std::lock_guard<std::mutex> guard(slot.lock);
  slot.store.reset();
}

void PerformanceCountersStorage::RemoveHost(const HostID& server) {
  DescriptionTable& table = Descriptions();
  std::lock_guard<std::mutex> guard(table.lock);
  table.servers.erase(server.GetKey());
}

SharedPtr<_STPerformanceCountersStorage> PerformanceCountersStorage::FindCounter(
    const HostID& server, uint32_t counterId) const {
  const SharedPtr<PerformanceCounterList> list = ServerList(server);
  if (list.Get() == nullptr) return {};
  for (const auto& counter : *list) {
    // Only the low half of the argument counts: 0x10005 finds counter 5.
    if (counter->counterId == static_cast<uint16_t>(counterId)) return counter;
  }
  return {};
}

SharedPtr<PerformanceCounterList> PerformanceCountersStorage::FindCounters(
    const HostID& server, int32_t firstKind, int32_t secondKind) const {
  const SharedPtr<PerformanceCounterList> list = ServerList(server);
  if (list.Get() == nullptr) return {};
  SharedPtr<PerformanceCounterList> found(new PerformanceCounterList);
  for (const auto& counter : *list) {
    // The first kind is compared in full, the second by its low byte: 256 matches no first kind
    // but does match second kind 0.
    if (counter->firstKind == firstKind && counter->secondKind == static_cast<uint8_t>(secondKind)) {
      found->push_back(counter);
    }
  }
  return found;
}

SharedPtr<PerformanceCounterList> PerformanceCountersStorage::RequestCounterList(
    const HostID& server) {
  // The source runs before the lock is taken, so a slow answer does not hold up lookups. A text
  // that yields no records still replaces the former descriptions with an empty list.
  const SharedPtr<PerformanceCounterList> list =
      DecodeCounterList(source_ ? source_(server) : std::string());
  DescriptionTable& table = Descriptions();
  std::lock_guard<std::mutex> guard(table.lock);
  table.servers[server.GetKey()] = list;
  return list;
}

void PerformanceCountersStorage::SetCounterListSource(CounterListSource source) {
  source_ = std::move(source);
}

bool PerformanceCountersStorage::HasSampleAt(const SharedPtr<CounterSampleList>& samples,
                                             int32_t time) {
  if (samples.Get() == nullptr) return false;
  // 59 becomes 40. The comparison is made in 64 bits so that a negative result, such as -20 from
  // -25, equals no unsigned sample time.
  const int64_t wanted = static_cast<int64_t>(time / kSampleInterval * kSampleInterval);
  for (const auto& sample : *samples) {
    if (static_cast<int64_t>(sample->time) == wanted) return true;
  }
  return false;
}

SharedPtr<PerformanceCounterList> PerformanceCountersStorage::DecodeCounterList(
    std::string_view text) {
  SharedPtr<PerformanceCounterList> list(new PerformanceCounterList);
  if (text.empty()) return list;
  const std::vector<uint8_t> bytes = Decode(text);
  if (bytes.empty() || bytes[0] != kFormatVersion) return list;
  std::size_t at = 1;
  // `at` never passes the end, so the subtraction cannot wrap. A record with a 3-byte name takes
  // 13 bytes and moves `at` from 1 to 14.
  while (bytes.size() - at >= kRecordHeadSize) {
    const uint8_t* head = bytes.data() + at;
    const std::size_t nameLength = LittleEndian(head + 8, 2);
    // The length comes from the data and must fit in what follows the head; otherwise the assign
    // below would read past the buffer.
    if (nameLength > bytes.size() - at - kRecordHeadSize) break;
    auto* counter = new _STPerformanceCountersStorage;
    counter->counterId = static_cast<uint16_t>(LittleEndian(head, 2));
    counter->firstKind = head[2];
    counter->secondKind = head[3];
    counter->value = static_cast<uint32_t>(LittleEndian(head + 4, 4));
    counter->name.assign(reinterpret_cast<const char*>(head + kRecordHeadSize), nameLength);
    list->push_back(SharedPtr<_STPerformanceCountersStorage>(counter));
    at += kRecordHeadSize + nameLength;
  }
  return list;
}

SharedPtr<_STCounterDataConsole> PerformanceCountersStorage::DecodeSample(std::string_view text) {
  if (text.empty()) return {};
  SharedPtr<_STCounterDataConsole> sample(new _STCounterDataConsole);
  const std::vector<uint8_t> bytes = Decode(text);
  // The emptiness test must come first: it lets bytes[0] be read and keeps size() - 1 from
  // wrapping. With the version byte 13 bytes are needed, and further ones are ignored.
  if (!bytes.empty() && bytes[0] == kFormatVersion && bytes.size() - 1 >= kSampleSize) {
    sample->time = static_cast<uint32_t>(LittleEndian(bytes.data() + 1, 4));
    sample->value = LittleEndian(bytes.data() + 5, 8);
  }
  return sample;
}
