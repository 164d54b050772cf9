#pragma once

#include <string>

// The display forms of the server's size, space and date texts in the image browser. Pure
// functions of their texts and of the user's locale settings (decimal separator, short date
// format); the unit names come from the console's language, so they run on the UI thread.

// "999m" -> "999 MB", "1536m" -> "1.5 GB" (the locale's separator), "1048576m" -> "1 TB",
// "12k" -> "12 KB", "4096" -> "4096 B"; another lower-case unit gives an empty text. Megabytes
// may also come as "M", as the image-folder browser writes file sizes.
std::string FormatSizeText(const std::string& text);
// "1 GB" -> "1073741824", "2kb" -> "2048", "12m" -> "12582912": the leading digits times the
// unit that ends the text (KB, MB, GB, TB or K, M, G, T, any case; else 1), as decimal text.
std::string SizeTextToBytes(const std::string& text);
// The used share of a disk from its total and free megabyte texts ("400m", "100m" -> "75"):
// "100" when nothing is free, empty when the total is 0 or unreadable.
std::string UsedPercentText(const std::string& total, const std::string& free);
// The server's "month/day/year ..." date in the order of the user's short date format, joined
// by its date separator; the empty text stays empty.
std::string FormatServerDate(const std::string& text);

// The user's short date format in the console's notation ("dd.MM.yyyy", "MM/dd/yy") and its
// date separator, from the locale settings (LC_ALL, LC_TIME, LANG); "M/d/yyyy" and "/" when
// they name no usable locale.
struct ShortDateFormat {
  std::string format;
  std::string separator;
};
ShortDateFormat GetShortDateFormat();
