// The script that the scripted shadow-copy device answers from, and the record of what it got.
// Both are text files that the test and the device (in the storage service's process) share:
// the device reads the script at every command, so a test may change it between commands, and
// appends one line per command to the record, closed after each line.
//
// Script, one line per sub-code (missing lines keep the defaults):
//   probe good | probe sense HEX          the probe's answer
//   prepare BUSY FINAL                    997 for BUSY prepares, then FINAL every time
//   signal good | signal sense HEX        the signal's answer
// A sense answer is CHECK CONDITION with those sense bytes (1 to 18). A new script text starts
// the count of prepares again.
//
// Record, one line per command: the CDB in hex, a blank, the data-out bytes in hex ("-" for
// none). Plain functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

inline constexpr char kScriptedVssDeviceType[] = "ScriptedVss";
inline constexpr char kScriptedVssModule[] = "ScriptedVss.so";
// The device's creation pairs.
inline constexpr char kScriptPairName[] = "script";
inline constexpr char kRecordPairName[] = "record";

// How the device answers one sub-code: GOOD, or CHECK CONDITION with `sense`.
struct VssAnswer {
  std::vector<uint8_t> sense;  // empty: GOOD
  bool operator==(const VssAnswer&) const = default;
};

struct VssScript {
  VssAnswer probe;
  uint32_t prepare_busy = 0;   // prepares answered 997 before `prepare_final`
  uint32_t prepare_final = 0;  // 0 prepared, 1627 failed (or any status)
  VssAnswer signal;
  bool operator==(const VssScript&) const = default;
};

std::string FormatVssScript(const VssScript& script);
// Nothing for a text with an unknown line or a malformed value.
std::optional<VssScript> ParseVssScript(const std::string& text);

struct RecordedCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;
  bool operator==(const RecordedCommand&) const = default;
};

std::string FormatRecordLine(const RecordedCommand& command);
// The commands of a record file in order; lines that do not parse are left out.
std::vector<RecordedCommand> ReadVssRecord(const std::string& path);

std::string ToHex(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> FromHex(const std::string& text);

}  // namespace test_support
