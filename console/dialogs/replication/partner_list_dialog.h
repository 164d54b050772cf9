#pragma once

#include <string>
#include <vector>

#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class IDevice;

// The replication manager's base: a modal window over one device of one server that lists
// the device's replication partners as its status parameters name them
// ("ha_partner_node<N>_..."), one row per partner, one column per parameter. The rows are read
// when the dialog opens. UI thread; the device outlives the dialog.
class PartnerListDialog : public ui::Dialog {
 public:
  static constexpr int kHeading = 1001;
  static constexpr int kPartners = 1003;

  // The caption key takes the device name for its placeholder. A column: its caption's text key,
  // the parameter it shows, without "ha_partner_node<N>_", and how its value is shown (as it
  // stands when null).
  struct Column {
    std::string captionKey;
    std::string parameter;
    std::string (*shown)(const std::string& value) = nullptr;
  };

  const HostID& GetServer() const { return server_; }
  const IDevice& GetDevice() const { return device_; }
  // The rows as shown, each with one text per column.
  std::vector<std::vector<std::string>> Rows() const;

 protected:
  PartnerListDialog(int templateId, std::string captionKey, std::vector<Column> columns, const HostID& server,
                    const IDevice& device, ui::Window* parent);
  bool OnInitDialog() override;

 private:
  std::string captionKey_;
  std::vector<Column> columns_;
  HostID server_;
  const IDevice& device_;
};
