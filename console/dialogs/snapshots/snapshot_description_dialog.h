#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

// The modal dialog for the name and description of a new snapshot of one device of one server.
// OK is taken only with a name that no snapshot of the device carries (read from the server
// when OK is pressed; "IDS_SNAPSHOT_ADD_ERROR_NAME_IS_NOT_UNIQUE" otherwise, and the dialog
// stays open). The texts are read after DoModal gave 1. It creates nothing. UI thread.
class SnapShotDescriptionDialog : public ui::Dialog {
 public:
  static constexpr int kName = 1006;
  static constexpr int kDescription = 1008;

  // `moduleId` is the module identifier text of the device's type.
  SnapShotDescriptionDialog(const HostID& server, std::string deviceId, std::string deviceName,
                            std::string moduleId, ui::Window* parent = nullptr);

  const std::string& GetName() const { return name_; }
  const std::string& GetDescription() const { return description_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  HostID server_;
  std::string deviceId_, deviceName_, moduleId_;
  std::string name_, description_;
};
