#pragma once

#include <string>

#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class OptionsNotification;

// The modal dialog in which the user chooses, for one server, whether the console announces its
// events as pop-ups, and of which kinds (all, information, warnings, errors). OK refuses pop-ups
// without a kind (with its message) and otherwise stores the five flags under the server's key
// in the notification options; Cancel stores nothing. UI thread.
class EventPopupOptionDialog : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplate = 33627;
  static constexpr int kOptionsGroup = 33636;
  static constexpr int kTypeGroup = 33637;
  static constexpr int kShow = 33631;
  static constexpr int kAll = 33632;
  static constexpr int kInfo = 33633;
  static constexpr int kWarnings = 33634;
  static constexpr int kErrors = 33635;

  EventPopupOptionDialog(const HostID& server, std::string captionKey, ui::Window* parent = nullptr);

  void Localize() override;
  // The key the options are stored under: the host name, else the address text.
  const std::string& server_key() const { return serverKey_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void EnableTypeChecks(bool enable);
  void OnShowClicked();
  void OnAllClicked();

  HostID server_;
  std::string captionKey_;
  std::string serverKey_;
  OptionsNotification& options_;
};
