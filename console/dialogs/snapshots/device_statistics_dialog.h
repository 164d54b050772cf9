#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class LumivanePieDiagram;

// What the server reports of a deduplicated device: each 0 when the reply lacks it.
struct DeviceStatisticsValues {
  uint64_t dataSize = 0;
  uint64_t metadataSize = 0;
  uint64_t mapSize = 0;
};

// The modal statistics dialog of a deduplicated device of one server: it asks the server for
// the device's statistics before its window is made and opens only when they were read (a
// refusal is shown with the server's text; a command that cannot be sent opens nothing). The
// pie shows the data, metadata and map sizes as its slices, each with its value; the three
// ratio fields stay empty, as the statistics give no ratio. Registered with the window manager
// while its window exists. UI thread.
class DeviceStatisticsDialog : public ui::Dialog {
 public:
  static constexpr int kTemplateId = 33396;
  static constexpr int kFrame = 33642;
  static constexpr int kDeduplicationLabel = 33643;
  static constexpr int kCompressionLabel = 33644;
  static constexpr int kCombinedLabel = 33645;
  static constexpr int kPieArea = 3365;
  static constexpr int kPieId = 3366;
  static constexpr float kTilt = 45;

  DeviceStatisticsDialog(const HostID& server, std::string deviceId, std::string deviceName,
                         ui::Window* parent = nullptr);
  ~DeviceStatisticsDialog() override;

  // Reads the statistics, then runs the dialog: the base's result (id::kOk by Close), or -1
  // when the statistics could not be read and no window was made.
  int DoModal();

  const std::string& GetDeviceId() const { return deviceId_; }
  const DeviceStatisticsValues& GetValues() const { return values_; }
  // The pie, while the window exists; null otherwise.
  const LumivanePieDiagram* GetPie() const { return pie_.get(); }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  bool ReadStatistics();

  HostID server_;
  std::string deviceId_, deviceName_;
  DeviceStatisticsValues values_;
  std::unique_ptr<LumivanePieDiagram> pie_;
};
