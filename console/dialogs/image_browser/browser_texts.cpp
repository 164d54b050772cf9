#include "console/dialogs/image_browser/browser_texts.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdint>
#include <vector>

#include "console/services/branding/size_units.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"

namespace {

constexpr int kMegabyteUnit = 2;
constexpr int kGigabyteUnit = 3;
constexpr int kTerabyteUnit = 4;
constexpr int kMostMegabytesShownAsSuch = 999;
constexpr uint64_t kMostGigabytesShownAsSuch = 1023;

// The display form of a count of megabytes.
std::string MegabytesText(int32_t megabytes) {
  if (megabytes < 0) return {};
  const auto count = static_cast<uint64_t>(megabytes);
  int unit = kMegabyteUnit;
  if (megabytes > kMostMegabytesShownAsSuch) {
    unit = count / 1024 > kMostGigabytesShownAsSuch ? kTerabyteUnit : kGigabyteUnit;
  }
  return FormatSizeDecimal(count, unit, kMegabyteUnit, true);
}

// The number before a final "m" or "M" (the server's megabyte counts); 0 for any other text.
int64_t MegabyteCount(const std::string& text) {
  if (text.empty() || (text.back() != 'm' && text.back() != 'M')) return 0;
  return StrToInt(std::string_view(text).substr(0, text.size() - 1));
}

// One conversion of the locale's date format ("%d") in the console's notation ("dd").
std::string FormatField(char conversion) {
  switch (conversion) {
    case 'd': return "dd";
    case 'e': return "d";
    case 'm': return "MM";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    case 'b': return "MMM";
    case 'D': return "MM/dd/yy";
    case 'F': return "yyyy-MM-dd";
    default: return {};
  }
}

}  // namespace

std::string FormatSizeText(const std::string& text) {
  if (text.empty()) return {};
  const std::string_view number = std::string_view(text).substr(0, text.size() - 1);
  const char unit = text.back();
  if (unit == 'm' || unit == 'M') return MegabytesText(StrToInt(number));
  if (unit == 'k') return std::string(number).append(" KB");
  if (unit >= 'a' && unit <= 'z') return {};
  return text + " B";
}

std::string SizeTextToBytes(const std::string& text) {
  // The unit is the last two characters ("KB") or, as the image-folder browser writes file
  // sizes ("12M", "3k"), the last one alone: read as a bare number, a 12 MB file was 12 bytes.
  std::string unit = text.substr(text.size() < 2 ? 0 : text.size() - 2);
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (unit.size() == 2 && std::isdigit(static_cast<unsigned char>(unit[0]))) unit.erase(0, 1);
  if (unit.size() == 2 && unit[1] == 'B') unit.pop_back();
  const std::string units = "KMGT";
  const std::size_t power = unit.size() == 1 ? units.find(unit[0]) : std::string::npos;
  const uint64_t multiplier = power == std::string::npos ? 1 : uint64_t{1} << (10 * (power + 1));
  return UInt64ToString(StrToUInt64(text) * multiplier);
}

std::string UsedPercentText(const std::string& total, const std::string& free) {
  // 64 bits: the product with 100 leaves 32 bits for disks above about 20 TB.
  const int64_t totalCount = MegabyteCount(total);
  const int64_t freeCount = MegabyteCount(free);
  if (totalCount != 0 && freeCount != 0) {
    return Int64ToString((totalCount - freeCount) * 100 / totalCount);
  }
  if (freeCount == 0) return "100";
  return {};
}

std::string FormatServerDate(const std::string& text) {
  if (text.empty()) return {};
  std::vector<std::string> parts;
  SplitString(text, parts, "/");
  if (parts.size() < 3) return text;
  const ShortDateFormat locale = GetShortDateFormat();
  std::vector<std::string> format;
  SplitString(locale.format, format, locale.separator);
  std::string first = format.empty() ? std::string() : format.front();
  for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool dayFirst = first == "dd" || first == "d";
  const std::string& lead = dayFirst ? parts[1] : parts[0];
  const std::string& second = dayFirst ? parts[0] : parts[1];
  return std::string(lead).append(locale.separator).append(second).append(locale.separator).append(
      parts[2]);
}

ShortDateFormat GetShortDateFormat() {
  ShortDateFormat result{"M/d/yyyy", "/"};
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return result;
  const char* posix = nl_langinfo_l(D_FMT, user);
  std::string format;
  for (const char* c = posix; c != nullptr && *c != '\0'; ++c) {
    if (*c == '%' && c[1] != '\0') {
      ++c;
      if (*c == 'E' || *c == 'O') ++c;  // alternative forms of the same field
      if (*c == '\0') break;
      format += FormatField(*c);
    } else {
      format += *c;
    }
  }
  freelocale(user);
  const std::size_t separator = format.find_first_not_of("dMy");
  if (format.empty() || separator == std::string::npos) return result;
  return {format, format.substr(separator, 1)};
}
