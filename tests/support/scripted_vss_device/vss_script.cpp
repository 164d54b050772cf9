#include "tests/support/scripted_vss_device/vss_script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace test_support {
namespace {

constexpr std::size_t kMaxSense = 18;

std::string FormatAnswer(const char* name, const VssAnswer& answer) {
  return std::string(name) + (answer.sense.empty() ? " good" : " sense " + ToHex(answer.sense)) + "\n";
}

bool ParseAnswer(std::istringstream& words, VssAnswer* answer) {
  std::string kind, hex, extra;
  words >> kind;
  if (kind == "good") {
    answer->sense.clear();
    return !(words >> extra);
  }
  if (kind != "sense" || !(words >> hex) || (words >> extra)) return false;
  const auto sense = FromHex(hex);
  if (!sense || sense->empty() || sense->size() > kMaxSense) return false;
  answer->sense = *sense;
  return true;
}

bool ParseWord(const std::string& text, uint32_t* value) {
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && result == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string ToHex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::optional<std::vector<uint8_t>> FromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    uint8_t byte = 0;
    const auto [end, result] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    if (result != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(byte);
  }
  return bytes;
}

std::string FormatVssScript(const VssScript& script) {
  return FormatAnswer("probe", script.probe) + "prepare " + std::to_string(script.prepare_busy) + " " +
         std::to_string(script.prepare_final) + "\n" + FormatAnswer("signal", script.signal);
}

std::optional<VssScript> ParseVssScript(const std::string& text) {
  VssScript script;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "probe") {
      if (!ParseAnswer(words, &script.probe)) return std::nullopt;
    } else if (key == "signal") {
      if (!ParseAnswer(words, &script.signal)) return std::nullopt;
    } else if (key == "prepare") {
      std::string busy, final_status, extra;
      if (!(words >> busy >> final_status) || (words >> extra) || !ParseWord(busy, &script.prepare_busy) ||
          !ParseWord(final_status, &script.prepare_final)) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return script;
}

std::string FormatRecordLine(const RecordedCommand& command) {
  return ToHex(command.cdb) + " " + (command.data.empty() ? "-" : ToHex(command.data)) + "\n";
}

std::vector<RecordedCommand> ReadVssRecord(const std::string& path) {
  std::vector<RecordedCommand> commands;
  std::ifstream record(path);
  for (std::string line; std::getline(record, line);) {
    std::istringstream words(line);
    std::string cdb, data;
    if (!(words >> cdb >> data)) continue;
    const auto cdb_bytes = FromHex(cdb);
    const auto data_bytes = data == "-" ? std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{}) : FromHex(data);
    if (cdb_bytes && data_bytes) commands.push_back({*cdb_bytes, *data_bytes});
  }
  return commands;
}

}  // namespace test_support
