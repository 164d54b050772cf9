// The loads the benchmark drives for a fixed time against one LUN: 4 KiB requests (the libiscsi
// load: any size, in turn or at random places) with 32 in flight, through Carrowend, through the initiator service's pass-through, and through
// libiscsi's own event loop as the baseline. Each returns the requests completed per second,
// or 0 when the load could not run (with `error` saying why).
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct LoadSettings {
  std::string address = "127.0.0.1";
  uint16_t port = 3260;
  std::string target;
  uint64_t lun = 0;              // the LUN the libiscsi loads address
  bool write = true;             // else reads
  uint32_t in_flight = 32;
  uint32_t seconds = 5;
  uint64_t blocks = 0;           // of 512 bytes on the LUN; requests cycle through them
  uint32_t request_blocks = 8;   // 4 KiB; the libiscsi load takes another size
  bool random = false;           // the libiscsi load's requests at random places, else in turn
};

inline constexpr uint32_t kRequestBlocks = 8;  // 4 KiB

// Sets the LUN's volatile write cache (WCE of the Caching mode page) by MODE SELECT(6) and reads
// it back. False with `error` when the LUN refused it or reads back another setting.
bool SetWriteCache(const LoadSettings& settings, bool on, std::string* error);

// Writes the whole LUN once (1 MiB at a time), so that no load pays for the first writes to a
// sparse image. False with `error` when it could not.
bool FillLun(const LoadSettings& settings, std::string* error);

double CarrowendIops(const LoadSettings& settings, std::string* error);
double InitiatorServiceIops(const LoadSettings& settings, const std::string& state_folder, std::string* error);
double LibiscsiIops(const LoadSettings& settings, std::string* error);

}  // namespace bench
