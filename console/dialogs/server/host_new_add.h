#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/dialog/dialog.h"

class AuthenticationParametersDialog;
class CDialogSelectHost;
class ConsoleContextHelpBtn;
class LumivaneProductDescriptor;
class ServerAuthentication;
namespace ui {
class TabControl;
}

// The dialog that adds storage servers (mode 0) or backup servers (mode 1) to the console, and
// that changes the location and login of a server the console holds (the edit form; mode 2 from
// a server's configuration page). One line takes the host (an IPv4 address or a name) and the
// control port; "Advanced" opens the Discovery page (LAN discovery) and the Authentication page.
//
// OK checks the host text, refuses servers the console holds already ("Host already exists"),
// resolves names and reads each new server's identification (behind a wait dialog for a typed
// host); the caller reads GetHostInfos, GetHostID and GetServerAuthentication after IDOK. The
// dialog stores nothing and logs in nowhere. UI thread; the wait dialog's worker writes the
// server identity while the UI thread waits for it.
class CHostNewAdd : public ui::Dialog, public ILocalizable {
 public:
  static constexpr int kTemplateId = 291;
  static constexpr int kHostEdit = 3102;
  static constexpr int kPortEdit = 3112;
  static constexpr int kAdvancedButton = 1195;
  static constexpr int kHelpButton = 3363;
  static constexpr int kTabControl = 1134;
  enum Mode { kStorageServers = 0, kBackupServers = 1, kConfigurationPage = 2 };

  // One server found: its identity and, in mode 0, the product its identification names (null
  // when it was not reachable, and in modes 1 and 2).
  struct HostInfo {
    HostID server;
    SharedPtr<LumivaneProductDescriptor> product;
  };

  // The add form: the console's default address and control port.
  CHostNewAdd(bool expanded, int mode, bool advancedShown, ui::Window* parent = nullptr);
  // The edit form for `server` with its authentication.
  CHostNewAdd(const HostID& server, const ServerAuthentication& authentication, std::string captionKey,
              bool noAuthenticationPage, bool expanded, bool advancedShown, int mode,
              ui::Window* parent = nullptr);
  ~CHostNewAdd() override;

  HostID GetHostID() const { return server_; }
  SharedPtr<ServerAuthentication> GetServerAuthentication() const { return authentication_; }
  const std::vector<HostInfo>& GetHostInfos() const { return results_; }

  // The pages, for the callers' scripts and tests; null before the dialog opened.
  CDialogSelectHost* GetDiscoveryPage() const { return discovery_.get(); }
  AuthenticationParametersDialog* GetAuthenticationPage() const { return authenticationPage_.get(); }
  bool IsExpanded() const { return expanded_; }

  // Checks and applies the input as OK does; false when the dialog is to stay open.
  bool ApplyInput();

  void Localize() override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnDestroy() override;

 private:
  void UpdateLayout();
  void OnServerSelected();
  void ShowHelp();
  bool IsHostAlreadyAdded(const HostID& server) const;
  bool IsHeld(const HostID& server) const;
  void ShowAlreadyExists(const HostID& server) const;
  std::vector<HostInfo> CollectHostInfo(const std::vector<HostID>& servers) const;
  std::vector<HostInfo> AddByName(HostID& server, const std::string& hostText, const std::string& portText) const;
  std::vector<HostInfo> AddByAddress(HostID& server, const WWTIPAddress& address) const;
  // Runs `work` on a wait dialog's worker ("Retrieving Host Information...").
  void RunBehindWait(const std::function<void()>& work);

  std::unique_ptr<ConsoleContextHelpBtn> help_;
  bool expanded_;
  bool advancedShown_;
  std::unique_ptr<ui::TabControl> tabs_;
  std::unique_ptr<CDialogSelectHost> discovery_;
  std::unique_ptr<AuthenticationParametersDialog> authenticationPage_;
  HostID server_;
  SharedPtr<ServerAuthentication> authentication_;
  std::string advancedOnText_;
  std::string advancedOffText_;
  std::string captionKey_;
  bool noAuthenticationPage_;
  std::vector<HostInfo> results_;
  int mode_;
};
