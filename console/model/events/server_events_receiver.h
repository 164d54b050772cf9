#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/events/server_events_reader.h"
#include "control_client/connection/custom_command_receiver.h"

// The receiver of the streamed answer to "getEvents": the payload's lines, up to the empty line
// that ends it, of which it keeps the event lines
//   UID=<n>;code=<n>;sev=<n>;time=<y>-<m>-<d>_<h>:<m>:<s>;msg=<parameters>
// as they came and the period of the last interval line
//   IntervalBegin=<y>-<m>-<d>_<h>:<m>:<s>;IntervalEnd=<y>-<m>-<d>_<h>:<m>:<s>
// Carriage returns and other control characters are dropped; other lines are ignored. An event's
// message is built only when it is read, from the console's event-code table and the language
// current then (the installed language provider, foundation/values/language_data_provider.h).
//
// Owned by the server's ServerEvents and reused by each query, which resets it first. No lock:
// the control client fills it on the thread that sends the command, and it is read only after
// that command has returned.
class ServerEventsReceiver : public ICustomCommandReceiver, public IServerEventsReader {
 public:
  // The longest line kept; the rest of a longer line is dropped with it.
  static constexpr std::size_t kMaxLineLength = 64 * 1024;
  // The most events one answer keeps (a server keeps far fewer); later ones are dropped.
  static constexpr std::size_t kMaxEvents = 100'000;
  // The most bytes of event lines one answer keeps, so that no answer holds more than that
  // much of the console's memory (the two bounds above alone allow 6.4 GB); an event line that
  // would pass it is dropped, and so are the later ones.
  static constexpr std::size_t kMaxEventBytes = 32 * 1024 * 1024;

  ServerEventsReceiver() = default;
  ~ServerEventsReceiver() override = default;
  ServerEventsReceiver(const ServerEventsReceiver&) = delete;
  ServerEventsReceiver& operator=(const ServerEventsReceiver&) = delete;

  // Forgets the events and the line in progress and waits for a new answer; the interval texts
  // stay until a new interval line replaces them.
  void Reset();

  // ICustomCommandReceiver. The reply's body is not used; the payload is always read.
  bool OnData(const std::uint8_t* bytes, std::size_t count) override;
  bool OnReply(const std::string&) override { return true; }
  bool IsComplete() override { return completed_; }
  bool IsReady() override { return true; }
  void Finish() override {}

  // IServerEventsReader.
  int32_t GetEventCount() const override { return static_cast<int32_t>(eventLines_.size()); }
  bool GetEvent(uint32_t index, ServerEventDescriptor& event) const override;
  const std::string& GetIntervalBegin() const override { return intervalBegin_; }
  const std::string& GetIntervalEnd() const override { return intervalEnd_; }

  // The record forms; pure.
  static bool IsEventLine(std::string_view line);
  // Fills `event` from an event line; false, with only the UID and the code set, when the line
  // has fewer than its nine numbers.
  static bool ParseEvent(std::string_view line, ServerEventDescriptor& event);
  // The two texts of an interval line, formatted "%4d-%02d-%02d_%02d:%02d:%02d"; nullopt unless
  // all twelve numbers are there.
  static std::optional<std::pair<std::string, std::string>> ParseInterval(std::string_view line);
  // The message of an event of `code` with the parameter text `parameters` (several parameters
  // are joined by ';'), in the current language.
  static std::string EventMessage(uint32_t code, std::string_view parameters);

 private:
  void EndLine();

  bool completed_ = false;
  std::string currentLine_;
  bool lineTooLong_ = false;
  std::vector<std::string> eventLines_;
  std::size_t eventBytes_ = 0;
  bool eventsFull_ = false;
  std::string intervalBegin_;
  std::string intervalEnd_;
};
