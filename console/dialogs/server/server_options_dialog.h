#pragma once

#include <array>
#include <map>
#include <string>

#include "console/dialogs/server/server_options_page.h"
#include "console/model/server_options_provider.h"
#include "console/services/localization/localizable.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/wizard/property_sheet.h"

// The advanced options of one storage server on eight pages (seven for an appliance, which has
// no performance monitor page), filled from the options the console last read from the server.
// OK checks every numeric row of the pages opened so far against its range (the first one out
// of range is shown on its page, and the sheet stays open), then collects the values of those
// pages: a page never opened gives none, so its options stay as they are on the server. The
// caller hands the dialog, as the provider of the values, to the controller's update. The
// dialog never talks to the server. UI thread.
class ServerOptionsDialog : public ui::PropertySheet, public ILocalizable, public IServerOptionsProvider {
 public:
  static constexpr int kPageCount = 8;
  static constexpr int kPerformancePage = 5;

  explicit ServerOptionsDialog(const HostID& server);
  ~ServerOptionsDialog() override;

  // The text collected at OK for the option; empty when there is none.
  std::string GetOptionValue(int id) const override;
  ServerOptionsPage& page(int index) { return pages_[index]; }

  // The window title and the validation caption.
  void Localize() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  void BuildOptionTable();
  bool ValidateAndCollect();

  HostID server_;
  std::string validationCaption_;
  std::array<ServerOptionsPage, kPageCount> pages_;
  std::map<int, std::string> values_;
};
