#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

// The modal snapshot manager of one device of one server (the device's module number tells its
// kind). With the read-only flag set it refuses to create snapshots and says so
// ("Snapshot Creation is not supported by current Device Operation Mode"). UI thread.
class SnapShotManagerDialog : public ui::Dialog {
 public:
  static constexpr int kHeading = 1001;
  static constexpr int kState = 1004;

  SnapShotManagerDialog(const HostID& server, std::string deviceId, std::string deviceName, unsigned module,
                        bool readOnly, ui::Window* parent = nullptr);

  const HostID& GetServer() const { return server_; }
  const std::string& GetDeviceId() const { return deviceId_; }
  unsigned GetModule() const { return module_; }
  bool IsReadOnly() const { return readOnly_; }

 protected:
  bool OnInitDialog() override;

 private:
  HostID server_;
  std::string deviceId_, deviceName_;
  unsigned module_;
  bool readOnly_;
};
