#pragma once

#include <memory>
#include <string>

#include "console/dialogs/replication/partner_interface_links.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class IDevice;
class MarkupStatic;

// "Replication Node Interfaces": the synchronisation and heartbeat channels of each partner of
// a mirrored device as the server reports them now, with a "Remove" link per channel and an
// "Add Interface" link per partner. Each link sends its change to the server at once (a refusal
// shows the server's description) and reads the device again. Server texts are escaped in the
// markup; its element names are generated. UI thread; the device outlives the dialog.
class ReplicationInterfacesDialog : public ui::Dialog {
 public:
  static constexpr int kPlaceholder = 33825;

  ReplicationInterfacesDialog(const HostID& server, const IDevice& device, ui::Window* parent = nullptr);
  ~ReplicationInterfacesDialog() override;

  // Reads the device again and rebuilds the page; the page stays as it was when the server
  // gives no device of a known type.
  void Refresh();
  MarkupStatic* GetPage() const { return page_.get(); }
  const PartnerChannelTable& GetChannels() const { return channels_; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  std::string BuildMarkup(const std::vector<PartnerNodeChannels>& partners) const;

  HostID server_;
  std::string deviceId_;
  std::unique_ptr<MarkupStatic> page_;
  PartnerChannelTable channels_;
  int pageWidth_ = 0;
};
