/*
 * Fetches a period of performance samples, has the chart turn them into markup and legend rows,
 * and shows both. SetParameters stores the choice and calls Refresh, which does all the
 * downloading and drawing. Refresh depends on its order: the chart's choice and layout fix the
 * time range that is queried, the samples fix the scale, and only then can the markup be made. The
 * header and legend windows are members created as children of this view.
 */
#include "console/pages/server/performance/host_performance_view.h"

#include <vector>

#include "console/controller/snapin_item.h"
#include "console/dialogs/downloads/server_performance.h"
#include "console/dialogs/downloads/server_performance_descriptor.h"
#include "console/dialogs/downloads/server_performance_reader.h"
#include "console/model/advanced_server_options.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/ui/markup/escape.h"

namespace {

// A fixed height that OnSize gives the legend whatever the height of the view.
constexpr int kLegendHeight = 1000;

std::string Escaped(const std::string& text) { return ui::markup::EscapeText(text); }

}  // namespace

std::string HostPerformanceView::ServerName(const HostID& host) {
  return host.GetHostName().empty() ? host.GetIPAddress().GetValueText() : host.GetHostName();
}

HostPerformanceView::HostPerformanceView() : performance_(new ServerPerformance) {}

// Destroys the window while the child controls and the chart, which are members, still exist.
HostPerformanceView::~HostPerformanceView() { Destroy(); }

bool HostPerformanceView::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!MarkupStatic::Create(parent, kViewId, rect)) return false;
  // The children need this window as their parent, so they follow the base Create, and each header
  // gets its text only once it exists.
  header_.Create(this, kHeaderId, ui::Rect{10, 50, 560, 90});
  UpdateHeader();
  legendHeader_.Create(this, kHeaderId, ui::Rect{10, 390, 260, 405});
  UpdateLegendHeader();
  legend_.Create(this);
  return true;
}

// The values are kept even when Refresh finds no window, so a later Refresh can use them.
void HostPerformanceView::SetParameters(const PerformanceViewParameters& parameters) {
  item_ = parameters.item;
  period_ = parameters.period;
  counter_ = parameters.counter;
  objectName_ = parameters.objectName;
  isTarget_ = parameters.isTarget;
  width_ = parameters.rectangle.right - parameters.rectangle.left;
  Refresh();
}

void HostPerformanceView::Refresh() {
  if (!IsCreated() || item_.Get() == nullptr) return;
  const SharedPtr<Connection> connection = item_->GetConnection();
  const SharedPtr<AdvancedServerOptions> options =
      connection.Get() != nullptr ? connection->GetAdvancedServerOptions() : SharedPtr<AdvancedServerOptions>();
  // No connection or no options counts as switched off, and the picture then shows the notice
  // instead of curves.
  const bool monitorEnabled =
      options.Get() != nullptr && EqualsIgnoringCase(options->GetPerformanceMonitorEnabled(), "yes");
  // The choice has to precede the layout, which reads the period and counter kind. The layout in
  // turn sets the begin and end texts passed to the query below.
  chart_.SetChoice(period_, counter_, isTarget_);
  chart_.CalculateLayout(width_, os::ToUnixSeconds(os::UtcNow()));
  // Brackets the clearing and refilling of the legend up to EndUpdate; a return added in between
  // would leave the update open.
  legend_.BeginUpdate();
  legend_.RemoveAllEntries();

  const HostID host = item_->GetHostID();
  const std::string kind = chart_.CounterKind();
  std::vector<ServerPerformanceDescriptor> samples;
  // A failed query leaves no samples: the picture is drawn all the same.
  if (performance_->Query(host, objectName_, chart_.beginText(), chart_.endText(), kind)) {
    IServerPerformanceReader* reader = performance_->GetReader();
    for (int32_t i = 0; i < reader->GetRecordsCount(); ++i) {
      ServerPerformanceDescriptor sample;
      // A record that cannot be read is skipped and the rest are still drawn.
      if (reader->GetRecord(static_cast<uint32_t>(i), sample)) samples.push_back(sample);
    }
  }
  // Only counters 0 and 2 label an axis with the memory size, so other choices save a second
  // blocking request.
  const bool needsMemory = kind == "cpu" && (counter_ == 0 || counter_ == 2);
  chart_.SetSamples(std::move(samples), needsMemory ? QueryRamTotal() : 0);
  // The title contains the period, so the header is rewritten only after CalculateLayout has moved
  // it.
  UpdateHeader();
  std::vector<PerformanceLegendRow> rows;
  const std::string markup = chart_.Markup(monitorEnabled, ServerName(host), objectName_,
                                           GetConfigurationManager().GetViewOptions().GetFontName(), rows);
  for (const PerformanceLegendRow& row : rows) legend_.AddLegendEntry(row);
  legend_.Populate();
  // Measures the texts of the rows just added, so it follows the loop above.
  legend_.FitColumns();
  legend_.EndUpdate();
  SetMarkupText(markup);
}

int64_t HostPerformanceView::QueryRamTotal() const {
  CLVResponse response;
  // Both the call and the server's answer have to succeed; otherwise the memory axis is labelled
  // from 0.
  if (LumivaneFacade::GetServerInformation(item_->GetHostID(), &response, 0) != 0 || !response.IsOK()) return 0;
  return StrToInt64(response.GetParam("RAMTotal"), 0);
}

void HostPerformanceView::UpdateHeader() {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  std::string markup = "<Page>";
  markup.append("<StackPanel TextBlock.FontFamily='").append(Escaped(font)).append("'>");
  // Title returns plain text, so it is escaped here, where it enters an attribute.
  markup.append("<TextBlock FontSize='14' Text='").append(Escaped(chart_.Title())).append("' />");
  markup.append("<TextBlock Margin='0,2,0,0' FontSize='12' Text='")
      .append(Escaped(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_SUB_HEADER")))
      .append("' />");
  markup.append("</StackPanel>").append("</Page>");
  header_.SetMarkupText(markup);
}

void HostPerformanceView::UpdateLegendHeader() {
  std::string markup = "<Page><StackPanel><TextBlock FontWeight='Bold' FontSize = '12'>";
  markup.append(Escaped(GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_PERFORMANCE_LEGEND_HEADER")));
  markup.append("</TextBlock></StackPanel></Page>");
  legendHeader_.SetMarkupText(markup);
}

void HostPerformanceView::Localize() {
  UpdateLegendHeader();
  legend_.Localize();
  // Comes last because it refills the legend rows and rewrites the header and picture with texts
  // in the new language.
  Refresh();
}

void HostPerformanceView::OnSize(int width, int height) {
  MarkupStatic::OnSize(width, height);
  // A size can arrive while the base window is being created, before the legend has a window to
  // move.
  if (!legend_.IsCreated()) return;
  const ui::Rect at = legend_.GetRect();
  // Keeps the legend's left and top and changes only its extent; the new width then reaches
  // FitColumns through the legend's OnSize.
  legend_.Move(ui::Rect{at.left, at.top, at.left + width, at.top + kLegendHeight});
}
