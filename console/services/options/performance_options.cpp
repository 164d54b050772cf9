/*
 * Moves the chart settings between the hosts_ map and the section's "host" elements. Load passes
 * what it reads to SetHostSettings, so file entries replace those of the same key and other
 * entries already in the map stay. Save walks the map and therefore writes the hosts in key order.
 */
#include "console/services/options/performance_options.h"

#include "console/services/options/option_attributes.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool PerformanceOptions::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return true;
  const xml::XmlNodeList hosts = element.GetChildren("host");
  for (int i = 0; i < hosts.GetCount(); ++i) {
    const xml::XmlElement host = hosts.GetItem(i);
    const std::string key = host.GetAttribute("name", "");
    const xml::XmlElement option = host.GetChild("option");
    // Such a host leaves an entry stored earlier under its name as it was.
    if (!option.IsValid()) continue;
    const int32_t counter = GetIntAttribute(option, "PerformanceCounter", 0);
    const int32_t type = GetIntAttribute(option, "PerformanceType", 0);
    const std::string device = option.GetAttribute("PerformanceDevice", "");
    const int32_t period = GetIntAttribute(option, "PerformancePeriod", 0);
    // A missing "isTarget" counts as 1, which makes deviceChart false.
    const bool deviceChart = GetIntAttribute(option, "isTarget", 1) == 0;
    const std::string target = option.GetAttribute("PerformanceTarget", "server");
    // When a name occurs twice the later host wins; a host without a name is stored under the
    // empty key.
    SetHostSettings(key, deviceChart, period, counter, type, device, target);
  }
  return true;
}

bool PerformanceOptions::Save(const xml::XmlElement& parent) const {
  xml::XmlElement section = AppendSectionElement(parent);
  if (!section.IsValid()) return true;
  for (const auto& [key, settings] : hosts_) {
    xml::XmlElement host = section.AppendChild("host");
    // The host element is already appended here, but without an "option" child Load passes over
    // it.
    if (!SetTextAttribute(host, "name", key)) continue;
    const xml::XmlElement option = host.AppendChild("option");
    SetUnsignedAttribute(option, "PerformancePeriod", settings.period);
    SetUnsignedAttribute(option, "PerformanceCounter", settings.counter);
    SetUnsignedAttribute(option, "PerformanceType", settings.type);
    SetFlagAttribute(option, "isTarget", !settings.deviceChart);
    SetTextAttribute(option, "PerformanceDevice", settings.device);
    SetTextAttribute(option, "PerformanceTarget", settings.target);
  }
  return true;
}

void PerformanceOptions::SetHostSettings(const std::string& serverKey, bool deviceChart,
                                         int32_t period, int32_t counter, int32_t type,
                                         const std::string& device, const std::string& target) {
  hosts_[serverKey] = PerformanceChartSettings{deviceChart, period, counter, type, device, target};
}

// Gives a copy, so a caller's change takes effect only through SetHostSettings.
PerformanceChartSettings PerformanceOptions::GetHostSettings(const std::string& serverKey) const {
  const auto found = hosts_.find(serverKey);
  return found == hosts_.end() ? defaults_ : found->second;
}
