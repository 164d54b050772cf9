#include "console/model/events/server_events_receiver.h"

#include <array>
#include <charconv>

#include "console/model/events/event_codes.h"
#include "console/model/events/server_event_descriptor.h"
#include "foundation/text/format_text.h"
#include "foundation/text/phrase_format.h"
#include "foundation/values/language_data_provider.h"

namespace {

// The longest message built; a phrase that would be longer is shown unfilled.
constexpr std::size_t kMaxMessageLength = 2 * ServerEventsReceiver::kMaxLineLength;
constexpr uint32_t kSystemErrorCode = 256;

// Reads a record's numbers and the texts between them from the front of a line.
class RecordScanner {
 public:
  explicit RecordScanner(std::string_view text) : rest_(text) {}

  bool Literal(std::string_view text) {
    if (rest_.substr(0, text.size()) != text) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  template <typename Number>
  bool Read(Number& value) {
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc()) return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return true;
  }
  // year-month-day_hour:minute:second into `fields`.
  bool Time(int* fields) {
    static constexpr std::string_view kSeparators[] = {"", "-", "-", "_", ":", ":"};
    for (int i = 0; i < 6; ++i) {
      if (!Literal(kSeparators[i]) || !Read(fields[i])) return false;
    }
    return true;
  }

 private:
  std::string_view rest_;
};

struct EventRecord {
  uint32_t uid = 0;
  uint32_t code = 0;
  uint32_t severity = 0;
  int time[6] = {};
  int fields = 0;  // how many of the nine numbers were read
};

EventRecord ScanEvent(std::string_view line) {
  EventRecord record;
  RecordScanner scan(line);
  if (!scan.Literal("UID=") || !scan.Read(record.uid)) return record;
  record.fields = 1;
  if (!scan.Literal(";code=") || !scan.Read(record.code)) return record;
  record.fields = 2;
  if (!scan.Literal(";sev=") || !scan.Read(record.severity)) return record;
  record.fields = 3;
  if (!scan.Literal(";time=") || !scan.Time(record.time)) return record;
  record.fields = 9;
  return record;
}

// The parameter text cut into `count` arguments from the left; the last takes the rest, with
// its ';', and missing ones are empty.
std::vector<std::string_view> CutParameters(std::string_view text, int count) {
  std::vector<std::string_view> pieces;
  while (static_cast<int>(pieces.size()) + 1 < count) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) break;
    pieces.push_back(text.substr(0, semicolon));
    text.remove_prefix(semicolon + 1);
  }
  pieces.push_back(text);
  while (static_cast<int>(pieces.size()) < count) pieces.push_back({});
  return pieces;
}

std::string TimeText(const char* format, const int* fields) {
  return FormatText(format, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

}  // namespace

void ServerEventsReceiver::Reset() {
  eventLines_.clear();
  eventBytes_ = 0;
  eventsFull_ = false;
  completed_ = false;
  // A line cut short by the answer before would otherwise join the first line of this one.
  currentLine_.clear();
  lineTooLong_ = false;
}

bool ServerEventsReceiver::OnData(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !completed_; ++i) {
    const unsigned char c = bytes[i];
    if (c == '\n') {
      EndLine();
    } else if (c >= 0x20 && c != 0x7f) {
      // Bytes above 0x7f are the parts of UTF-8 characters.
      if (currentLine_.size() < kMaxLineLength) {
        currentLine_.push_back(static_cast<char>(c));
      } else {
        lineTooLong_ = true;
      }
    }
  }
  return true;
}

void ServerEventsReceiver::EndLine() {
  if (currentLine_.empty() && !lineTooLong_) {
    completed_ = true;
    return;
  }
  if (!lineTooLong_) {
    if (IsEventLine(currentLine_)) {
      eventsFull_ = eventsFull_ || eventLines_.size() >= kMaxEvents ||
                    eventBytes_ + currentLine_.size() > kMaxEventBytes;
      if (!eventsFull_) {
        eventBytes_ += currentLine_.size();
        eventLines_.push_back(currentLine_);
      }
    } else if (const auto interval = ParseInterval(currentLine_)) {
      intervalBegin_ = interval->first;
      intervalEnd_ = interval->second;
    }
  }
  currentLine_.clear();
  lineTooLong_ = false;
}

bool ServerEventsReceiver::GetEvent(uint32_t index, ServerEventDescriptor& event) const {
  if (index >= eventLines_.size()) return false;
  ParseEvent(eventLines_[index], event);
  return true;
}

bool ServerEventsReceiver::IsEventLine(std::string_view line) { return ScanEvent(line).fields == 9; }

bool ServerEventsReceiver::ParseEvent(std::string_view line, ServerEventDescriptor& event) {
  const EventRecord record = ScanEvent(line);
  event.uid_ = record.uid;
  event.code_ = record.code;
  if (record.fields != 9) return false;
  const std::size_t msg = line.find("msg=");
  const std::string_view parameters = msg == std::string_view::npos ? std::string_view() : line.substr(msg + 4);
  event.severity_ = static_cast<uint8_t>(record.severity);
  // Day, month and year: the reverse of the line's order.
  const int shown[6] = {record.time[2], record.time[1], record.time[0],
                        record.time[3], record.time[4], record.time[5]};
  event.time_ = TimeText("%d.%02d.%d %02d:%02d:%02d", shown);
  event.message_ = EventMessage(record.code, parameters);
  return true;
}

std::optional<std::pair<std::string, std::string>> ServerEventsReceiver::ParseInterval(std::string_view line) {
  RecordScanner scan(line);
  int begin[6], end[6];
  if (!scan.Literal("IntervalBegin=") || !scan.Time(begin) || !scan.Literal(";IntervalEnd=") ||
      !scan.Time(end)) {
    return std::nullopt;
  }
  const char* format = "%4d-%02d-%02d_%02d:%02d:%02d";
  return std::make_pair(TimeText(format, begin), TimeText(format, end));
}

std::string ServerEventsReceiver::EventMessage(uint32_t code, std::string_view parameters) {
  const EventCodeEntry* entry = FindEventCode(code);
  if (entry == nullptr) return TranslateValueText(kUnknownEventKey) + " " + std::to_string(code);
  // The service's system error names what happened (a refused login, whose reason the code
  // alone would hide behind "a system error"): its own text is the message.
  if (code == kSystemErrorCode && !parameters.empty()) return std::string(parameters.substr(0, kMaxMessageLength));
  const std::string phrase = TranslateValueText(entry->messageKey);
  const int count = entry->parameterCount;
  // Several parameters without a ';' between them are no parameters at all: the bare phrase.
  if (count == 0 || (count > 1 && parameters.find(';') == std::string_view::npos)) return phrase;
  const std::vector<std::string_view> pieces = CutParameters(parameters, count);
  std::array<PhraseArgument, 4> arguments{"", "", "", ""};
  for (int i = 0; i < count; ++i) arguments[static_cast<std::size_t>(i)] = pieces[static_cast<std::size_t>(i)];
  // The phrase comes from a language file: it is filled only where its placeholders fit.
  return FormatPhrase(phrase, std::span<const PhraseArgument>(arguments.data(), static_cast<std::size_t>(count)),
                      kMaxMessageLength)
      .value_or(phrase);
}
