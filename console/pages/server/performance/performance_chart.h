#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/dialogs/downloads/server_performance_descriptor.h"

// One row of the legend under the graph: the curve's colour as a markup colour ("#525b80") and
// the texts of the eight columns after the key.
struct PerformanceLegendRow {
  std::string colour;
  std::string object;
  std::string measurement;
  std::string units;
  std::string latest;
  std::string maximum;
  std::string minimum;
  std::string average;
  std::string description;
  bool operator==(const PerformanceLegendRow&) const = default;
};

// The picture of the performance graph as one markup text: the geometry for the view's width and
// period, the scale of the samples of one counter, the axes, grid and time labels and one or two
// curves, with a legend row per curve drawn. It computes; the view downloads and shows. Not
// thread-safe; a plain object the view keeps across redraws (a width too narrow for a new layout
// keeps the times of the last one).
class PerformanceChart {
 public:
  static constexpr int kLastHour = 0;
  static constexpr int kLast24Hours = 1;
  static constexpr const char* kCpuColour = "#d45965";
  static constexpr const char* kCurveColour = "#525b80";
  // The tag of the link of the "Performance Monitor disabled" notice.
  static constexpr int kEnableMonitorLink = 5;

  // What to show: the period, the counter (its index in the server's or the target's list) and
  // whether the object is a target or device.
  void SetChoice(int period, int counter, bool isTarget);
  // "cpu" for the server's processor and memory counters, else "iops".
  std::string CounterKind() const;

  // The geometry for a view `width` pixels wide and the period's times ending at `now` (Unix
  // seconds); a width whose usable part is 546 pixels or less keeps the default geometry and the
  // times of the last layout.
  void CalculateLayout(int width, int64_t now);
  // The samples of the period and the server's memory size in bytes (0 when unknown): the scale.
  void SetSamples(std::vector<ServerPerformanceDescriptor> samples, int64_t ramTotal);

  // The whole picture; `rows` gets one legend row per curve drawn (none when the monitor is off
  // or there are no samples). `object` names the server (or, for a target's counters, the target
  // or device) in the legend; `fontFamily` is the console's font. Texts from outside the program
  // are escaped here.
  std::string Markup(bool monitorEnabled, const std::string& serverName, const std::string& objectName,
                     const std::string& fontFamily, std::vector<PerformanceLegendRow>& rows);

  // The header's title: "Performance Data for Period" and the period's local times.
  std::string Title() const;

  int step() const { return step_; }
  int columnCount() const { return columnCount_; }
  int pointCount() const { return pointCount_; }
  int columnWidth() const { return columnWidth_; }
  int plotWidth() const { return plotWidth_; }
  int64_t maximum() const { return maximum_; }
  // The period's times as sent with the query: full decimal Unix seconds.
  const std::string& beginText() const { return beginText_; }
  const std::string& endText() const { return endText_; }

 private:
  enum class Curve { kCpu, kRam, kIops, kReadBandwidth, kWriteBandwidth, kTotalBandwidth };

  void WriteLeftAxis();
  void WriteValueLabels();
  void WriteTicks(bool right);
  void WriteGrid();
  void WriteMonitorDisabledInfo(const std::string& fontFamily);
  void WriteRightAxis();
  void WriteSeries(Curve curve, const std::string& object, std::vector<PerformanceLegendRow>& rows);
  int64_t ValueOf(Curve curve, const ServerPerformanceDescriptor& sample) const;
  int HeightOf(Curve curve, int64_t value) const;
  void AddPoint(Curve curve, int64_t value, int64_t timestamp, int64_t& expected, int& x);
  void WritePoint(int x, int y);
  void Append(const std::string& text) { markup_ += text; }

  int period_ = 0;
  int counter_ = 0;
  bool isTarget_ = false;
  int columnCount_ = 0;
  int step_ = 0;
  int gridTop_ = 0;
  int pointCount_ = 0;
  int columnWidth_ = 0;
  int plotWidth_ = 0;
  int plotBottom_ = 0;
  int64_t startTime_ = 0;
  int64_t now_ = 0;
  std::string beginText_;
  std::string endText_;
  int64_t maximum_ = 0;
  int64_t minimum_ = 0;
  int64_t ramTotal_ = 0;
  int lastY_ = 0;
  int groupCount_ = 0;
  int64_t groupSum_ = 0;
  static constexpr int kGroupSize = 24;
  std::vector<ServerPerformanceDescriptor> samples_;
  std::string markup_;
  bool frameOpen_ = false;
};
