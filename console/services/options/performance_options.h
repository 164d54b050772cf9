#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "console/services/options/base_configuration_options.h"

// The chart a server's performance page showed last.
struct PerformanceChartSettings {
  // The chart follows one device (named by `device`) rather than the whole target or server;
  // kept inverted as "isTarget".
  bool deviceChart = false;
  int32_t period = 0;   // 0 "Last Hour", 1 "Last 24 Hours"
  int32_t counter = 0;  // position in the page's counter list of the type
  int32_t type = 0;     // 0 server counters, any other value target and device counters
  std::string device;
  std::string target = "server";  // "server" for the whole server
};

// The performance section (element "performance"): the chart settings of each server, keyed by
// the server's key text exactly.
class PerformanceOptions : public BaseConfigurationOptions {
 public:
  PerformanceOptions() = default;

  std::string GetSectionName() const override { return "performance"; }
  // Reads each "host" that has an "option" child.
  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& parent) const override;
  // Resets the default settings; the table stays.
  void SetDefaults() override { defaults_ = PerformanceChartSettings(); }

  // Replaces the settings stored under `serverKey`.
  virtual void SetHostSettings(const std::string& serverKey, bool deviceChart, int32_t period,
                               int32_t counter, int32_t type, const std::string& device,
                               const std::string& target);
  // The stored settings, or the default ones when the key has none.
  PerformanceChartSettings GetHostSettings(const std::string& serverKey) const;

 private:
  PerformanceChartSettings defaults_;
  std::map<std::string, PerformanceChartSettings> hosts_;
};
