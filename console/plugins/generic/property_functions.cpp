#include "console/plugins/generic/property_functions.h"

#include <cstring>

#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/views/device_view_property.h"
#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/text/time_text.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "platform/os/time.h"

namespace {

constexpr int kBytes = 0;
constexpr int kMegabytes = 2;
constexpr uint64_t kLowPartRange = uint64_t{1} << 32;

std::string SourceValue(const PropertyFunctionParam& param, const IParameters& device) {
  return device.GetParameter(param.GetSource());
}

// The plug-in number of a function: decimal, or hexadecimal after "0x".
unsigned ParseUid(const std::string& text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return static_cast<unsigned>(std::strtoul(text.c_str() + 2, nullptr, 16));
  }
  return static_cast<unsigned>(StrToUInt64(text));
}

std::string SizeText(uint64_t quantity, int sourceUnit) {
  return FormatSizeDecimal(quantity, GetSizeUnitExponent(quantity, sourceUnit), sourceUnit, true);
}

std::string CalculateSizeInMB(const PropertyFunction& function, const IParameters& device) {
  std::string high, low, unit;
  bool hasUnit = false;
  for (const PropertyFunctionParam& param : function.params) {
    const std::string value = param.text.empty() ? SourceValue(param, device) : param.text;
    if (EqualsIgnoringCase(param.name, "highPart")) high = value;
    if (EqualsIgnoringCase(param.name, "lowPart")) low = value;
    if (EqualsIgnoringCase(param.name, "sourceType")) {
      unit = value;
      hasUnit = true;
    }
  }
  if (low.empty()) return {};
  const int sourceUnit = hasUnit ? ParseSizeUnit(unit) : kBytes;
  const uint64_t lowValue = StrToUInt64(low);
  const uint64_t quantity =
      high.empty() ? lowValue : (StrToUInt64(high) % kLowPartRange) * kLowPartRange + lowValue % kLowPartRange;
  return SizeText(quantity, sourceUnit);
}

// The local date of a server's time stamp; none for a stamp beyond the dates the clock holds,
// which would wrap around into a wrong date.
std::string DateTimeText(int64_t seconds) {
  return os::FileTimeFromUnixSeconds(seconds) ? FormatLocalDateTime(seconds) : std::string();
}

std::string DateTimeOrKey(int64_t seconds, const std::string& key) {
  if (seconds != 0) return DateTimeText(seconds);
  return key.empty() ? std::string() : GetLocalizationManager().GetText(key);
}

std::string ShortTime(uint64_t seconds) {
  const DurationParts parts = SplitDuration(seconds);
  struct Unit {
    uint64_t count;
    const char* singular;
    const char* plural;
  };
  const Unit units[] = {
      {parts.years, "IDS_TIME_PRESENTATION_YEAR", "IDS_TIME_PRESENTATION_YEARS"},
      {parts.months, "IDS_TIME_PRESENTATION_MONTH", "IDS_TIME_PRESENTATION_MONTHS"},
      {parts.days, "IDS_TIME_PRESENTATION_DAY", "IDS_TIME_PRESENTATION_DAYS"},
      {parts.hours, "IDS_TIME_PRESENTATION_HOUR", "IDS_TIME_PRESENTATION_HOURS"},
      {parts.minutes, "IDS_TIME_PRESENTATION_MINUTE", "IDS_TIME_PRESENTATION_MINUTES"},
      {parts.seconds, "IDS_TIME_PRESENTATION_SECOND", "IDS_TIME_PRESENTATION_SECONDS"}};
  constexpr std::size_t kUnitCount = sizeof units / sizeof units[0];
  std::string text;
  for (std::size_t i = 0; i < kUnitCount; ++i) {
    if (units[i].count == 0) continue;
    // Only two neighbouring units show: a unit two or more places below a non-zero one does not.
    bool higherShown = false;
    for (std::size_t above = 0; above + 1 < i; ++above) higherShown = higherShown || units[above].count != 0;
    if (higherShown) continue;
    text.append(std::to_string(units[i].count))
        .append(" ")
        .append(GetLocalizationManager().GetText(units[i].count == 1 ? units[i].singular : units[i].plural));
    if (i + 1 < kUnitCount) text.append(" ");
  }
  return text;
}

std::string BuiltIn(const PropertyFunction& function, const IParameters& device,
                    const ILanguageDataProvider* pluginLanguage) {
  const std::string& name = function.name;
  if (EqualsIgnoringCase(name, "CalculateSizeInMB")) return CalculateSizeInMB(function, device);
  if (function.params.empty()) return {};
  const PropertyFunctionParam& first = function.params.front();
  const std::string value = SourceValue(first, device);
  if (EqualsIgnoringCase(name, "CalculateSizeFromMB")) {
    if (value.empty()) return {};
    // Counted from megabytes: in bytes, a server's largest sizes would wrap around.
    const uint64_t megabytes = StrToUInt64(value);
    return megabytes == 0 ? SizeText(0, kBytes) : SizeText(megabytes, kMegabytes);
  }
  if (EqualsIgnoringCase(name, "ConvertToDateTime")) return DateTimeOrKey(StrToInt64(value, 0), first.text);
  if (EqualsIgnoringCase(name, "FormatCTime")) {
    if (function.params.size() < 2) return {};
    const ILanguageDataProvider& language =
        pluginLanguage != nullptr ? *pluginLanguage : static_cast<const ILanguageDataProvider&>(GetLocalizationManager());
    std::string format = language.GetText(first.text);
    const int64_t seconds = StrToInt64(SourceValue(function.params[1], device), 0);
    const std::string date = seconds != 0 ? DateTimeText(seconds) : std::string();
    if (date.empty()) return {};
    const std::size_t slot = format.find("%s");
    if (slot != std::string::npos) format.replace(slot, 2, date);
    return format;
  }
  if (EqualsIgnoringCase(name, "AddSectorSizeUnits")) {
    return value + " " + GetLocalizationManager().GetText("IDS_TYPE_PRESENTATION_BYTES");
  }
  if (EqualsIgnoringCase(name, "IncrementIntValue")) return std::to_string(int64_t{StrToInt(value, 0)} + 1);
  if (EqualsIgnoringCase(name, "ConvertToShortTime")) return ShortTime(StrToUInt64(value));
  return {};
}

}  // namespace

std::string EvaluatePropertyFunction(const PropertyFunction* function, const IParameters* device) {
  if (function == nullptr || device == nullptr) return {};
  const ILanguageDataProvider* pluginLanguage = nullptr;
  if (!function->pluginUid.empty()) {
    if (IPlugin* plugin = LookupPlugin(ParseUid(function->pluginUid))) {
      std::string value;
      plugin->GetFunctionValue(device, function->name, value);
      if (!value.empty()) return value;
      plugin->GetLanguageDataProvider(&pluginLanguage);
    }
  }
  return BuiltIn(*function, *device, pluginLanguage);
}
