#pragma once

#include <string>

#include "console/pages/controls/markup_static.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

class Device;

// The "HEALTH STATUS" block of a mirrored device's general page: one line with an icon for
// each synchronisation or heartbeat channel of a partner that is down and for each partner that
// is not synchronized (a witness never counts as one), or the single line "Storage is working
// properly". It reads the device's partner parameters ("ha_partner_nodes_count" and the
// "ha_partner_node<N>_..." values, the channels through ReadPartnerChannels) each time it
// renders; every server text is escaped in the markup. Without a device it shows nothing. UI
// thread; the page owns it.
class HAHealthStatusCtrl : public MarkupStatic, public ILocalizable {
 public:
  static constexpr unsigned kWorkingProperlyIcon = 34139;
  static constexpr unsigned kChannelDownIcon = 33399;
  static constexpr unsigned kNotSynchronizedIcon = 399;
  // The widths of the icon column and the room the text column leaves of the control's width.
  static constexpr int kIconColumnWidth = 26;
  static constexpr int kTextColumnMargin = 46;

  ~HAHealthStatusCtrl() override { Destroy(); }

  // The device (empty for none) and its server, kept for the next Render.
  void SetData(const SharedPtr<Device>& device, const HostID* server);
  // Shows the block for the device as it stands, as wide as the control.
  void Render();
  // Appends to `rows` (and a row definition to `rowDefinitions`) one problem line per broken
  // channel and not synchronized partner, node by node; the number of lines.
  int AppendProblemRows(std::string& rows, std::string& rowDefinitions);
  // The texts are translated as Render runs.
  void Localize() override {}

  const SharedPtr<Device>& device() const { return device_; }

 private:
  SharedPtr<Device> device_;
  HostID server_;
};
