#pragma once

#include <memory>
#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/pages/server/performance/host_performance_legend_view.h"
#include "console/pages/server/performance/performance_chart.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/geometry.h"

class HostID;
class ServerPerformance;
class SnapinItem;

// What the performance page asks its graph to show.
struct PerformanceViewParameters {
  SharedPtr<SnapinItem> item;  // the tree item whose server is shown
  ui::Rect rectangle;          // the page's client rectangle
  int period = 0;              // 0 the last hour, 1 the last 24 hours
  int counter = 0;             // index in the server's or the target's counter list
  std::string objectName;      // "server", or a target's or device's name
  bool isTarget = false;       // objectName names a target or device
};

// The middle of a server's performance page: the history of the server, a target or a device
// for the last hour or day, downloaded from the server on every redraw ("getPerformance", and
// "getServerInformation" for the memory size) and drawn as one markup picture with its header
// above and its legend below. With the server's performance monitor off the curves give way to
// a notice with a link (tag PerformanceChart::kEnableMonitorLink) that the page handles. The
// period ends at the current time of the os clock. UI thread; the downloads block it while they
// run, and a failed one shows an empty picture, never an error.
class HostPerformanceView : public MarkupStatic, public ILocalizable {
 public:
  static constexpr int kViewId = 33625;
  static constexpr int kHeaderId = 33625;

  HostPerformanceView();
  ~HostPerformanceView() override;

  // Creates the view with its header, legend header and legend as a child of `parent`.
  bool Create(ui::Window* parent, const ui::Rect& rect);

  // Takes what to show and redraws.
  void SetParameters(const PerformanceViewParameters& parameters);
  // Downloads the period's samples and redraws; nothing without a window or an item.
  void Refresh();

  // The header, legend header and legend in the current language, then a redraw.
  void Localize() override;

  // The server's name in the legend and the key of its performance options: its host name, else
  // its address.
  static std::string ServerName(const HostID& host);

  const PerformanceChart& chart() const { return chart_; }
  HostPerformanceLegendView& legend() { return legend_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void UpdateHeader();
  void UpdateLegendHeader();
  // The server's memory in bytes from its information; 0 when it cannot be had.
  int64_t QueryRamTotal() const;

  int width_ = 0;
  int period_ = 0;
  int counter_ = 0;
  std::string objectName_;
  bool isTarget_ = false;
  SharedPtr<SnapinItem> item_;
  PerformanceChart chart_;
  std::unique_ptr<ServerPerformance> performance_;
  MarkupStatic header_;
  MarkupStatic legendHeader_;
  HostPerformanceLegendView legend_;
};
