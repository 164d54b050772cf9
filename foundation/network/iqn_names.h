#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Checks of host names and iSCSI qualified names (IQN: "iqn.", a naming authority of year-month,
// a dot and a reversed domain, a colon and a unique part), and the making of the console's own
// IQNs. They keep no state, never throw and may run on any thread.

// The longest valid IQN.
inline constexpr std::size_t kMaxIqnLength = 223;

// Always true: a DNS descriptor of an access rule is not checked further.
bool IsValidDnsName(std::string_view text);
// False when the text holds a blank or any of \ / : " < > | , ~ ! # $ % ^ &; the empty text is
// valid.
bool IsValidHostName(std::string_view text);
// Starts with "iqn." (lower case), every later character is "-", ".", ":", a letter a to z or a
// digit, and the text is at most kMaxIqnLength characters long.
bool IsValidIqn(std::string_view text);
// Every character of the lower-cased text is "-", ":", ".", a letter, a digit or a blank (no
// prefix or length rule).
bool IsValidIqnText(std::string_view text);
// The lower-cased text with blanks and commas dropped and every character other than "-", ".",
// ":", a letter or a digit turned into "-".
std::string NormalizeIqnPart(std::string_view text);
// The lower-cased text keeping only "-", ".", ":", the letters a to z and the digits: every
// other character (blanks, "#", letters outside a to z) is dropped.
std::string KeepIqnCharacters(std::string_view text);

// "<the project's naming authority>:" + NormalizeIqnPart(second) + "-" + NormalizeIqnPart(first).
std::string MakeIqn(std::string_view first, std::string_view second);
