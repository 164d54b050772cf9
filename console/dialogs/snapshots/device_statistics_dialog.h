#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

// The modal statistics dialog of a deduplicated device of one server. UI thread.
class DeviceStatisticsDialog : public ui::Dialog {
 public:
  static constexpr int kHeading = 1001;
  static constexpr int kDevice = 1004;

  DeviceStatisticsDialog(const HostID& server, std::string deviceId, std::string deviceName,
                         ui::Window* parent = nullptr);

  const std::string& GetDeviceId() const { return deviceId_; }

 protected:
  bool OnInitDialog() override;

 private:
  HostID server_;
  std::string deviceId_, deviceName_;
};
