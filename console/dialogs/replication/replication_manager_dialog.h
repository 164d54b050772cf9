#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/dialogs/replication/ha_nodes_description.h"
#include "console/dialogs/replication/partner_control_interfaces.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/resizable/resize_dialog.h"

class ConsoleContextHelpBtn;
class ControlListRecord;
class Device;
class IDevice;
class MarkupStatic;
class PartnerRefresh;
class ReplicationListCtrl;
struct DeviceInfoDocument;
struct MirrorWizardNodes;
struct WDResult;
struct WizardAddDeviceSettings;
struct PartnerRefreshReply;
namespace ui {
class ImageManager;
class ReportRecord;
class ToolBar;
}

// The replication manager of one mirrored device of one server: a modal window that lists the
// device's partner nodes with their connection and synchronisation state, shows the properties
// of the selected one, and offers Add Replica, Remove Replica and Refresh (the tool bar, the
// list's context menu, Insert and Delete). It follows the server while it is open: a
// background thread polls the device information every 2000 ms and the list is rebuilt from
// each reply, the focused partner kept by its target name. It also serves a device that is not
// mirrored yet (an image file, RAM disk or log-structured device): the list then holds only the
// row that invites the user to add a partner.
//
// Everything the console knows of the nodes comes from the server's device information, held
// in a HANodesDescription (the partners' CHAP settings too, in memory only: nothing of them is
// shown or logged). Server texts are escaped wherever they go into markup. A reply that lacks a
// required element is never shown: a partner without one is left out, a device part without
// one leaves the list as the last whole reply showed it.
//
// Constructed by its opener (the named commands "runReplicationManager", "runswitchpartner"
// and "AddReplica") with the server and the device it was invoked on, run modally and
// destroyed. UI thread; the device interface outlives the dialog.
class ReplicationManagerDialog : public ui::ResizeDialog {
 public:
  // The small icon of the window.
  static constexpr uint32_t kWindowIcon = 33966;
  static constexpr int kPropertiesPlaceholder = 33834;
  static constexpr int kCloseButton = 33835;
  static constexpr int kHelpButton = 33836;
  static constexpr int kPartnerList = 666;
  static constexpr int kPropertiesPane = 667;
  static constexpr int kToolBar = 668;
  static constexpr int kRemoveReplicaCommand = 33837;
  static constexpr int kRefreshCommand = 33838;
  static constexpr int kAddReplicaCommand = 33839;
  // A background refresh is ready: lparam a PartnerRefreshReply*.
  static constexpr uint32_t kRefreshReadyMessage = ui::msg::kApp + 0x1A;
  // The longest WaitForRefresh waits for the next background refresh.
  static constexpr uint32_t kRefreshWaitMs = 10000;

  ReplicationManagerDialog(const HostID& server, const IDevice* device, ui::Window* parent = nullptr);
  ~ReplicationManagerDialog() override;

  // Node model queries. The next free priority: one more than the largest "node_priority" of the
  // local node and the partners (each read as the number it begins with, 0 for none), as text.
  std::string GetNextNodePriority() const;
  // The node's addresses joined by ";": its host name, its control addresses, then the ip of
  // each heartbeat channel and of each synchronisation channel; empty parts keep their places.
  std::string GetNodeAddresses(const std::string& nodeId) const;
  // False at the first partner whose two link flags are not both given, or both "no" (case
  // ignored); true otherwise, also without partners.
  bool ArePartnerLinksValid() const;
  // Appends `separator` and the node's host name, priority, type and id to the four lists.
  void AppendNodeValues(const std::string& nodeId, const std::string& separator, std::string& hosts,
                        std::string& priorities, std::string& types, std::string& ids) const;

  // Device information. Fills the node model, the local node id and the partner table from a
  // "GetDeviceInfoInXML" reply, then asks for the partners' control addresses (the server
  // blocks this thread meanwhile). A reply without "device_info" gives the local node from the
  // console's record of the device. False, filling nothing, for a reply whose "device_info"
  // lacks a required element. It never empties anything itself.
  bool ParseDeviceInfo(const std::string& reply);
  // Asks the server for the partners' control addresses and stores them (nothing with fewer
  // than two nodes, or when the command fails).
  void ReadPartnerControlInterfaces();

  // The list. Whether the first selected row is a partner (never the placeholder).
  bool HasSelectedPartner() const;
  void SetRecordProperties(const ui::ReportRecord* row, const SharedPtr<NodeProperties>& properties);
  // The row's node map; a row without one gets an empty entry, and an empty pointer is returned.
  SharedPtr<NodeProperties> GetRecordProperties(const ui::ReportRecord* row);
  // Removes every row and empties the partner table, the node model and the row maps.
  void ClearAll();

  // Commands. Runs the handler of 33837, 33838 or 33839; other ids do nothing. Always true.
  bool ExecuteCommand(int id);
  // Add Replica: with the refresh paused and a copy of the node model taken, checks that
  // every partner is linked and that no chained value holds a ";", gathers the mirror wizard's
  // parameters (the channels between the nodes and a reachable control address of every
  // partner behind wait dialogs), chooses the synchronisation source of an asynchronous node,
  // and runs the wizard "WzHA_SWITCH_PARTNER" through the controller's add-device operation;
  // then the dialog follows the created device and shows the next refresh. Every stop shows
  // its reason and resumes the refresh.
  void RunMirrorWizard();
  // The two worker steps, on the copy the flow took (nothing without one): the channels between
  // the nodes, each partner named by the address the console reaches it at (ReachPartners, then
  // CollectNodeChannels), code 0; and after them the partners' control check behind a
  // "Please Wait..." dialog (FindPartnerControlInterfaces).
  bool ResolvePartnerControlInterfaces(const SharedPtr<WizardAddDeviceSettings>& settings, std::string& error);
  WDResult CollectNodeChannelsStep(std::string& synchronous, std::string& asynchronous, std::string& heartbeat);
  // The copy of the node model a running Add Replica reads; null otherwise.
  const MirrorWizardNodes* GetWizardNodes() const { return wizardNodes_.get(); }

  // The refresh. The device to manage in the console's model of the server (the device itself
  // or its "parent"), kept as the managed device; its "DeviceId", empty when none was found.
  std::string ResolveDevice();
  // Resolves the device, records its id for the background polls and returns its device
  // information reply text (empty on any failure; a lost server is reported to the controller).
  std::string FetchDeviceInfo();
  // Rebuilds the list and the pane from the server now.
  void RefreshNow();
  // Fills the list and the pane from the model and updates the tool bar.
  void ShowNodes();
  // Blocks behind a "Please Wait..." dialog until a background refresh was shown since the
  // refresh's event was last taken (a change resets it before it is sent), at most 10000 ms,
  // while this thread keeps serving its messages.
  void WaitForRefresh();
  // While set, the background polls pass without asking the server.
  void PauseRefresh(bool paused);
  std::string GetDeviceId() const;

  // Rows and pane. Rebuilds the rows from the model and the partner table, the focus kept on
  // the row of the target that had it.
  void FillPartnerList();
  // The pane for the node of `properties` (the focused row's when empty).
  void ShowNodeProperties(const SharedPtr<NodeProperties>& properties);
  // The channels as the pane shows them: "ip:port" and the state icon for each channel whose
  // three texts are all given.
  static std::string GetChannelsText(const SharedPtr<std::vector<channel_info>>& channels);

  // Removal. Asks, sends "cmdRemovePartner" for the selected partners and every one that is
  // down, rewrites the partner access rules when the server removed them and waits for the next
  // refresh.
  void RemoveSelectedPartners();
  // Rewrites the "<alias> partner connection" rules of the local server and of each remaining
  // partner after the partners of `removed` (target names joined by ";") went.
  void UpdatePartnerAccessRules(const std::string& removed);
  // The servers a login on the partner node tries in turn: its host name, the addresses of its
  // channels and its control addresses, each at its reported control port before the standard
  // one, each once.
  std::vector<HostID> PartnerServers(const std::string& nodeId) const;

  // What the window shows and holds, for its tests and the later steps of adding a partner.
  const HostID& GetServer() const { return server_; }
  const std::string& GetDeviceName() const { return deviceName_; }
  const SharedPtr<Device>& GetManagedDevice() const { return device_; }
  const HANodesDescription& GetNodesDescription() const { return nodes_; }
  const PartnerTargets& GetPartnerTargets() const { return partnerTargets_; }
  const std::string& GetLocalNodeId() const { return nodeId_; }
  ReplicationListCtrl* GetList() const { return list_.get(); }
  MarkupStatic* GetPropertiesPane() const { return properties_.get(); }
  ui::ToolBar* GetToolBar() const { return toolBar_.get(); }
  PartnerRefresh& GetRefresh() const { return *refresh_; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void CreateToolBar();
  void CreatePartnerList();
  void UpdateToolBar();
  // The opening checks after the first refresh; false when the dialog ended itself.
  bool CheckOpening();
  void ShowContextMenu(int row, ui::Point client);
  void ShowHelp();
  // The Close button: the console refreshes the selected server and its tree, then the dialog ends.
  void OnCloseButton();
  // A background reply: shown unless its device part is broken; a lost server is reported.
  void OnRefreshReady(PartnerRefreshReply& reply);
  // Rebuilds the rows from the reply `reply` unless its document is broken. `fetched`, when
  // given, holds the partners' control addresses the background refresh asked for already;
  // without it they are asked for now.
  void ShowReply(const std::string& reply, const std::optional<PartnerControlInterfaces>* fetched);
  // ParseDeviceInfo of a document read already.
  bool ParseDocument(const DeviceInfoDocument& document, const std::optional<PartnerControlInterfaces>* fetched);
  void FillLocalNodeFromDevice();
  // The mirror wizard's synchronisation source (an asynchronous local node's questions and
  // snapshot); false when the user declined or the mount failed.
  bool ChooseSynchronisationSource(WizardAddDeviceSettings& settings);
  // The focused row's target name, kept for the next rebuild.
  void KeepFocusedTarget();
  ControlListRecord* FocusedRecord() const;

  HostID server_;
  const IDevice* iDevice_;
  std::string deviceName_;
  SharedPtr<Device> device_;
  std::unique_ptr<ReplicationListCtrl> list_;
  std::unique_ptr<MarkupStatic> properties_;
  std::unique_ptr<ui::ToolBar> toolBar_;
  std::unique_ptr<ui::ImageManager> toolImages_;
  std::unique_ptr<ConsoleContextHelpBtn> helpButton_;
  std::string selectedTarget_;
  HANodesDescription nodes_;
  std::map<const ui::ReportRecord*, SharedPtr<NodeProperties>> recordProperties_;
  std::map<const ui::ReportRecord*, std::string> recordNodeIds_;
  PartnerTargets partnerTargets_;
  std::string nodeId_;
  std::unique_ptr<PartnerRefresh> refresh_;
  // A removal or Add Replica runs (its questions and waits serve the window's messages).
  bool changingPartners_ = false;
  std::unique_ptr<MirrorWizardNodes> wizardNodes_;
};
