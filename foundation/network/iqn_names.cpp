#include "foundation/network/iqn_names.h"

#include "platform/os/naming_authority.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLowerLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsIqnCharacter(char c) { return IsLowerLetterOrDigit(c) || c == '-' || c == '.' || c == ':'; }

}  // namespace

bool IsValidDnsName(std::string_view) { return true; }

bool IsValidHostName(std::string_view text) {
  constexpr std::string_view kRefused = "\\/:\"<>|,~!#$%^& ";
  return text.find_first_of(kRefused) == std::string_view::npos;
}

bool IsValidIqn(std::string_view text) {
  if (text.empty() || text.substr(0, 4) != "iqn.") return false;
  for (char c : text.substr(4)) {
    if (!IsIqnCharacter(c)) return false;
  }
  return text.size() <= kMaxIqnLength;
}

bool IsValidIqnText(std::string_view text) {
  for (char c : text) {
    const char lower = Lower(c);
    if (!IsIqnCharacter(lower) && lower != ' ') return false;
  }
  return true;
}

std::string NormalizeIqnPart(std::string_view text) {
  std::string normal;
  for (char c : text) {
    const char lower = Lower(c);
    if (lower == ' ' || lower == ',') continue;
    normal += IsIqnCharacter(lower) ? lower : '-';
  }
  return normal;
}

std::string KeepIqnCharacters(std::string_view text) {
  std::string kept;
  for (char c : text) {
    const char lower = Lower(c);
    if (IsIqnCharacter(lower)) kept += lower;
  }
  return kept;
}

std::string MakeIqn(std::string_view first, std::string_view second) {
  // append, not a + chain, which g++ 12 takes for an out-of-bounds read (-Warray-bounds) once
  // <string> comes precompiled.
  return std::string(os::kIqnNamingAuthority)
      .append(":")
      .append(NormalizeIqnPart(second))
      .append("-")
      .append(NormalizeIqnPart(first));
}
