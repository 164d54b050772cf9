#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/model/network_interface_address.h"
#include "console/wizards/controls/partners/interfaces_list_nodes.h"
#include "console/wizards/controls/partners/partner_page_control.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/ziz_text.h"

class CInterfacesListReportControl;
class CInterfacesListReportRecord;
class Expression;
struct OperationRemoteHostParameters;

// The control of "interfacesList": the channels between the node a mirrored-device wizard adds
// (node 0) and the device's existing nodes. It lists every interface of every node (from the
// wizard's server, the device's partners reached with one-time credentials and the further
// hosts of its description) as a report row with synchronisation, heartbeat and asynchronous
// boxes, offers the boxes the node types allow, keeps the user's choice across visits of the
// page (`_g_controlInterfaceListState`), and as its value writes the per-partner channel lists,
// session counts and network lists, checks that node 0 shares the needed networks with every
// existing node and gives "success" when it does (else empty).
//
// Clones share the description's hosts, interfaces, columns and parameter maps; the node list,
// channel list and windows are each clone's own. User-interface thread; the server requests of
// a refresh block it.
class WizardControlInterfaceList : public PartnerPageControl, public IWizardControlCustomEvent {
 public:
  static constexpr uint16_t kListBaseId = 3000;
  static constexpr int kLastListId = 3010;
  // The item columns of the description, in their required order.
  enum ItemColumn : int { kAddressColumn, kNetworkColumn, kSyncColumn, kHeartbeatColumn, kAsyncColumn };

  using Interfaces = std::map<std::string, NetworkInterfaceAddress>;
  using InterfacesByHost = std::map<std::string, Interfaces>;
  struct ColumnItem {
    std::string caption;
    SharedPtr<Expression> visible;
  };
  // One chosen channel: the host, the interface's address and "network:kind:port:count".
  struct ChannelValue {
    std::string host;
    std::string address;
    std::string descriptor;
  };

  WizardControlInterfaceList();
  ~WizardControlInterfaceList() override;
  WizardControlInterfaceList& operator=(const WizardControlInterfaceList&) = delete;

  static const char* GetElementName() { return "interfacesList"; }

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlInterfaceList(*this); }
  // The report with the host (grouped, hidden), item and type (hidden) columns.
  bool PlaceOnPage(ControlRenderContext* context) override;
  // Builds the node list, writes the node-type maps and shows the box columns the types need.
  void EvaluateValue(IWizardExecutionContext* context) override;
  // Asks the servers for the nodes' interfaces, reads the earlier choices and fills the rows.
  void LoadFromContext() override;
  // No value comes from outside, and the control tells of no change.
  void SetValue(const std::string&) override {}
  bool IsValueChanged() const override { return false; }
  bool Validate(std::string& errorText) override;
  // Computes the value (the channel parameters are written).
  void StoreWindowValue() override;
  ZIZType* GetValueObject() override;
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void ShowValue() override {}
  // "DoUpdateAllowAll": every allowed box usable with `allowAllInterfaces` "yes", else the
  // isolated rows and the rows chosen earlier locked again.
  void OnCustomEvent(const std::string& text) override;

  CInterfacesListReportControl* GetReport() const;
  const InterfacesListNodes& GetNodes() const { return nodes_; }
  const InterfacesByHost& GetInterfaces() const { return *interfaces_; }
  const std::vector<ChannelValue>& GetChannels() const { return channels_; }

 protected:
  WizardControlInterfaceList(const WizardControlInterfaceList& other);

 private:
  // What the rows need of the node list and the earlier choices.
  struct RowRules {
    bool earlierChoices = false;
    bool syncPartner = false;
    bool asyncPartner = false;
  };
  RowRules CurrentRules() const;
  // Interfaces of the device's own and partner nodes (step 2), of the wizard's server (step 4),
  // of the device's partners by one-time credentials (step 5), of the further hosts (step 6).
  void LoadDeviceNodes();
  void LoadOwnServer();
  void LoadPartnersOfDevice();
  void LoadFurtherHosts();
  void FillRows();
  void RestoreSelection();
  std::string SelectionState() const;
  bool IsIsolated(const std::string& host, const std::string& network) const;
  // The earlier-choice test: true (and the marks set) for a row chosen earlier that stays fixed.
  bool ChosenEarlier(const std::string& host, const std::string& address, bool& sync, bool& heartbeat,
                     bool& async) const;
  // Which boxes the node types allow on a row of `host`.
  void AllowedBoxes(const std::string& host, const RowRules& rules, bool& sync, bool& heartbeat, bool& async) const;
  void ShowFailure(const std::string& hostText) const;
  int FailoverStrategy(IWizardExecutionContext* context) const;
  std::vector<CInterfacesListReportRecord*> Rows() const;
  void Dump() const;

  // The value's parts (GetValueObject).
  void CollectChannels(std::string& syncNetworks, std::string& heartbeatNetworks);
  void WritePartnerLists();
  std::string HostOfReturnValue(const std::string& hostParameter) const;
  std::string OwnInterfacesToward(const std::string& partner, const std::string& host);
  std::string PartnerInterfacesToward(const std::string& partner, const std::string& host);
  std::string InterfacesToward(const std::string& channelsOf, const std::string& interfacesOf, char typeOfOther,
                               char typeOfChannels, bool countSessions);
  int Consistency(int failover) const;

  ZIZText value_;
  SharedPtr<std::map<int, SharedPtr<OperationRemoteHostParameters>>> hosts_;
  SharedPtr<InterfacesByHost> interfaces_;
  SharedPtr<std::vector<ColumnItem>> columnItems_;
  SharedPtr<std::map<std::string, std::string>> returnedValues_;
  SharedPtr<std::map<std::string, std::string>> sessionCounts_;
  SharedPtr<std::map<std::string, std::string>> ownInterfaceValues_;
  bool excludeLocalInterface_ = false;
  bool throughXmlDeviceInfo_ = false;
  std::string keepSyncNetworksInParam_;
  std::string keepHbNetworksInParam_;
  std::string syncChannelParam_;
  std::string asyncChannelParam_;
  std::string heartbeatChannelParam_;
  std::string earlierSync_;
  std::string earlierAsync_;
  std::string earlierHeartbeat_;
  SharedPtr<Expression> failoverStrategy_;
  SharedPtr<Expression> checkConsistency_;
  InterfacesListNodes nodes_;
  std::vector<ChannelValue> channels_;
  bool allowAll_ = false;
};
