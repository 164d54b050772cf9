#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class HostID;

// One performance counter a server describes.
struct _STPerformanceCountersStorage {
  uint16_t counterId = 0;
  uint8_t firstKind = 0;
  uint8_t secondKind = 0;
  uint32_t value = 0;
  std::string name;
};

// One sample of a counter.
struct _STCounterDataConsole {
  uint32_t time = 0;
  uint64_t value = 0;
};

using PerformanceCounterList = std::vector<SharedPtr<_STPerformanceCountersStorage>>;
using CounterSampleList = std::vector<SharedPtr<_STCounterDataConsole>>;

// The process-wide store of the performance counter descriptions of servers (keyed by the
// server's key text), with the decoders of the binary counter lists and samples that servers
// hand out in the "0b" text form. Any thread may call it; the table is guarded by its own lock.
//
// A counter list, decoded: one version byte (1), then records of a 10-byte head and a name, all
// numbers little-endian:
//   offset 0, 2 bytes: counter id      offset 2, 1 byte: first kind   offset 3, 1 byte: second kind
//   offset 4, 4 bytes: value           offset 8, 2 bytes: name length N
//   offset 10, N bytes: name (8-bit text, no terminator)
// A sample, decoded: one version byte (1), then the time (4 bytes) and the value (8 bytes).
class PerformanceCountersStorage {
 public:
  // Hands back the counter-list text of a server (the console controller asks the server).
  using CounterListSource = std::function<std::string(const HostID&)>;

  // The store, created on first use.
  static PerformanceCountersStorage& GetInstance();
  // Destroys the store when it exists; the next GetInstance makes a new one. The table of
  // descriptions lives for the whole run.
  static void DestroyInstance();

  PerformanceCountersStorage(const PerformanceCountersStorage&) = delete;
  PerformanceCountersStorage& operator=(const PerformanceCountersStorage&) = delete;
  virtual ~PerformanceCountersStorage() = default;

  // Forgets the server's descriptions.
  void RemoveHost(const HostID& server);
  // The server's first description whose counter id equals the low 16 bits of `counterId`;
  // empty when the server or the counter is unknown.
  SharedPtr<_STPerformanceCountersStorage> FindCounter(const HostID& server,
                                                       uint32_t counterId) const;
  // A new list of the server's descriptions whose first kind equals `firstKind` and whose
  // second kind equals the low byte of `secondKind`; empty when the server is unknown.
  SharedPtr<PerformanceCounterList> FindCounters(const HostID& server, int32_t firstKind,
                                                 int32_t secondKind) const;
  // Asks the counter-list source for the server's list, decodes it and keeps it as the server's
  // descriptions; an empty list without a source.
  SharedPtr<PerformanceCounterList> RequestCounterList(const HostID& server);
  // Where RequestCounterList takes counter lists from (the console controller installs it).
  void SetCounterListSource(CounterListSource source);

  // True when a sample's time equals `time` rounded toward zero to a multiple of 20.
  static bool HasSampleAt(const SharedPtr<CounterSampleList>& samples, int32_t time);
  // The records of a counter-list text; a truncated last record is dropped. An empty list for
  // the empty text and for a version other than 1.
  static SharedPtr<PerformanceCounterList> DecodeCounterList(std::string_view text);
  // The sample of a sample text (time and value 0 when the text is too short or its version is
  // not 1); empty for the empty text.
  static SharedPtr<_STCounterDataConsole> DecodeSample(std::string_view text);

 private:
  PerformanceCountersStorage() = default;

  CounterListSource source_;
};
