#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splitting, joining and filling of texts. None of them throws; any thread may call them.

// Appends to `list` the pieces of `text` between occurrences of the first character of
// `separator`, empty pieces included (a trailing separator gives a final empty piece). When
// `text` or `separator` is empty, the whole text is appended as one item.
void SplitString(std::string_view text, std::vector<std::string>& list, std::string_view separator);

// The pieces of `list` between occurrences of `separator`, the empty ones left out ("a,,b," gives
// "a" and "b"; an empty list gives none).
std::vector<std::string> NonEmptyItems(std::string_view list, char separator);

// True when one piece of `listText`, split as by SplitString, begins with `item` (a
// case-sensitive prefix test, not equality).
bool IsInList(std::string_view listText, std::string_view item, std::string_view separator);

// When `text` has a colon after its first character: returns the part before the first colon and
// sets `right` to the rest after it. Otherwise returns the empty text and empties `right`.
std::string SplitAtColon(std::string_view text, std::string& right);

// `folder` and `name` with every colon of the name removed, joined by one backslash unless the
// folder already ends with one (a path in the Windows form that servers understand).
std::string JoinPath(std::string_view name, std::string_view folder);

// `format` with "%1", "%2", ... replaced by the items of `arguments` in ascending order, each by
// plain replacement of every occurrence (so with ten or more items "%10" is first met by the
// replacement of "%1"). The result goes to `out`.
void FormatWithArguments(std::string_view format, const std::vector<std::string>& arguments,
                         std::string& out);
