#include "provider_config/element_text.h"

#include <mxml.h>

#include <cctype>
#include <climits>
#include <cstring>

char* GetElementText(mxml_node_t* element, char* buffer, std::size_t size) {
  std::size_t length = 0;
  const std::size_t limit = size - 1;
  for (mxml_node_t* piece = mxmlGetFirstChild(element); piece != nullptr && length < limit;
       piece = mxmlGetNextSibling(piece)) {
    const char* text = nullptr;
    if (mxmlGetType(piece) == MXML_TEXT) {
      int whitespace = 0;
      text = mxmlGetText(piece, &whitespace);
      // White space at the end of the content comes as an empty piece: no word follows it.
      if (text == nullptr || *text == '\0') continue;
      if (whitespace != 0) buffer[length++] = ' ';
    } else if (mxmlGetType(piece) == MXML_OPAQUE) {
      text = mxmlGetOpaque(piece);
    }
    for (; text != nullptr && *text != '\0' && length < limit; ++text) buffer[length++] = *text;
  }
  buffer[length] = '\0';
  return buffer;
}

std::string FirstWord(mxml_node_t* element) {
  mxml_node_t* piece = mxmlGetFirstChild(element);
  if (piece == nullptr || mxmlGetType(piece) != MXML_TEXT) return {};
  const char* text = mxmlGetText(piece, nullptr);
  return text != nullptr ? text : "";
}

int ConfigurationContentType(mxml_node_t* element) {
  static constexpr const char* kExactTextElements[] = {"ipaddress", "LoginName", "LoginPassword"};
  const char* name = mxmlGetElement(element);
  for (const char* exact : kExactTextElements) {
    if (name != nullptr && std::strcmp(name, exact) == 0) return MXML_OPAQUE;
  }
  return MXML_TEXT;
}

std::string ExactElementText(mxml_node_t* element) {
  std::string text;
  for (mxml_node_t* piece = mxmlGetFirstChild(element); piece != nullptr; piece = mxmlGetNextSibling(piece)) {
    if (mxmlGetType(piece) != MXML_OPAQUE) continue;
    if (const char* opaque = mxmlGetOpaque(piece)) text += opaque;
  }
  if (text.find_first_of("\t\r\n") == std::string::npos) return text;
  constexpr const char* kWhiteSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

int DecimalValue(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}
