// The texts of the ALUA preference of a mirrored device's nodes: the caption that lists the
// preferred nodes and the flags list sent with the device (1 for a node in state "2").
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "foundation/text/text_lists.h"

namespace {

constexpr char kNonPreferredState[] = "2";

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  SplitString(text, pieces, separator);
  return pieces;
}

// The C runtime's unsigned reading with automatic base ("0x" hexadecimal, a leading "0"
// octal), held to 32 bits as the 32-bit runtime holds it.
uint32_t NodeId(const std::string& text) {
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
  const bool negative = text.find('-') != std::string::npos;
  if (!negative && (errno == ERANGE || value > std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

namespace expression_functions {

std::string GenerateALUASettingsStr(const FunctionCall& call) {
  std::string caption = GetLocalizationManager().GetText("IDS_REPLICATION_WIZARD_ALUA_PREFERRED_LIST");
  if (call.Count() <= 2) return caption;
  const std::string separator = call.Arg(3);
  const std::vector<std::string> names = Split(call.Arg(1), separator);
  const std::vector<std::string> states = Split(call.Arg(2), separator);
  const std::string localName = call.Arg(4);
  const std::string localState = call.Arg(5);
  caption += " ";
  if (names.size() != states.size()) return caption;
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (states[i] != kNonPreferredState) listed.append(names[i]).append(", ");
  }
  if (localState != kNonPreferredState) listed.append(localName).append(", ");
  if (!listed.empty()) listed.resize(listed.size() - 2);
  return caption + listed;
}

std::string GenerateALUASettingsParam(const FunctionCall& call) {
  if (call.Count() <= 4) return {};
  const std::string separator = call.Arg(4);
  const std::string firstText = call.Arg(1);
  const std::vector<std::string> first = Split(firstText, separator);
  const std::vector<std::string> ids = Split(call.Arg(2), separator);
  const std::vector<std::string> states = Split(call.Arg(3), separator);
  const std::string localId = call.Arg(6);
  const std::string localState = call.Arg(7);
  std::map<uint32_t, int> flags;
  if (!firstText.empty() && first.size() == ids.size() && ids.size() == states.size()) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      flags[NodeId(ids[i])] = states[i] == kNonPreferredState ? 1 : 0;
    }
  }
  flags[NodeId(localId)] = localState == kNonPreferredState ? 1 : 0;
  std::string list;
  for (const auto& [id, flag] : flags) {
    if (!list.empty()) list += ",";
    list += std::to_string(flag);
  }
  return list;
}

}  // namespace expression_functions
