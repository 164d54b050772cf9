/*
 * Splits, searches, joins and fills small texts. The list search reuses the splitter, so it
 * follows the same rules for empty pieces and separators; the other functions stand alone.
 */
#include "foundation/text/text_lists.h"

void SplitString(std::string_view text, std::vector<std::string>& list, std::string_view separator) {
  // An empty separator has no first character to read below, so the whole text becomes one piece.
  if (text.empty() || separator.empty()) {
    list.emplace_back(text);
    return;
  }
  const char mark = separator.front();
  size_t start = 0;
  while (true) {
    const size_t end = text.find(mark, start);
    if (end == std::string_view::npos) {
      list.emplace_back(text.substr(start));
      return;
    }
    list.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> NonEmptyItems(std::string_view list, char separator) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const size_t end = list.find(separator);
    // With no separator left, `end` is npos and substr takes the rest. For ",a,b," the leading
    // empty piece is skipped and the loop ends once the list is used up.
    if (end != 0) items.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return items;
}

bool IsInList(std::string_view listText, std::string_view item, std::string_view separator) {
  std::vector<std::string> pieces;
  SplitString(listText, pieces, separator);
  for (const std::string& piece : pieces) {
    // An empty item matches any list, since the splitter yields at least one piece.
    if (std::string_view(piece).substr(0, item.size()) == item) return true;
  }
  return false;
}

std::string SplitAtColon(std::string_view text, std::string& right) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    right.clear();
    return {};
  }
  right.assign(text.substr(colon + 1));
  return std::string(text.substr(0, colon));
}

std::string JoinPath(std::string_view name, std::string_view folder) {
  std::string path(folder);
  // An empty folder also gets the backslash, giving "\x.img" for "x.img".
  if (path.empty() || path.back() != '\\') path += '\\';
  for (char c : name) {
    if (c != ':') path += c;
  }
  return path;
}

void FormatWithArguments(std::string_view format, const std::vector<std::string>& arguments,
                         std::string& out) {
  out.assign(format);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    // The search resumes behind the inserted text; otherwise replacing "%1" with "%1%1" would
    // never end.
    for (size_t at = out.find(mark); at != std::string::npos;
         at = out.find(mark, at + arguments[i].size())) {
      out.replace(at, mark.size(), arguments[i]);
    }
  }
}
