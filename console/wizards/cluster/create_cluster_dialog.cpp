#include "console/wizards/cluster/create_cluster_dialog.h"

#include <string.h>

#include <algorithm>
#include <exception>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/device_names.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "console/model/connection.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "console/wizards/cluster/creation_steps.h"
#include "console/wizards/cluster/node_parameters.h"
#include "control_client/link_secret.h"
#include "foundation/network/iqn_names.h"
#include "foundation/system/guid_text.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/markup_control.h"

namespace {

constexpr char kDeviceBaseName[] = "Duplane";

// The same host, or another name for its address: the target names, made from the address,
// would be the same.
bool IsSameServer(const Connection& one, const Connection& other) {
  if (one.GetHostID().IsEqual(other.GetHostID())) return true;
  const std::string address = one.GetHostID().GetIPAddressText();
  return !address.empty() && address == other.GetHostID().GetIPAddressText();
}

// The secrets of the pairs of up to three nodes, `between[a][b]` for a < b; wiped at the end.
struct PairSecrets {
  PairSecrets() {
    for (size_t a = 0; a < 3; ++a) {
      for (size_t b = a + 1; b < 3; ++b) between[a][b] = NewLinkSecret();
    }
  }
  ~PairSecrets() {
    for (auto& row : between) {
      for (std::string& secret : row) explicit_bzero(secret.data(), secret.size());
    }
  }
  bool Made() const { return !between[0][1].empty() && !between[0][2].empty() && !between[1][2].empty(); }
  std::string between[3][3];
};

// The records' secrets wiped however the run ends: the records stay with the wizard.
struct WipedLinkSecrets {
  SharedPtr<NodeDescription>* records;
  size_t count;
  ~WipedLinkSecrets() {
    for (size_t n = 0; n < count; ++n) {
      if (records[n].Get() == nullptr) continue;
      std::string& secrets = records[n]->linkSecrets;
      explicit_bzero(secrets.data(), secrets.size());
      secrets.clear();
    }
  }
};

}  // namespace

CreateClusterDialog::CreateClusterDialog(const std::vector<SharedPtr<Connection>>* servers,
                                         ICreateClusteredStorageController* controller, NodeDescriptionMap* nodes,
                                         ui::Window* parent)
    : CWaitDlg(parent), servers_(servers), controller_(controller), nodes_(nodes) {
  // The worker closes it; the user has no button.
  SetEndsByItself(true);
  OnMessage(kRunOnUiMessage, [](uintptr_t, intptr_t work) {
    (*reinterpret_cast<const std::function<void()>*>(work))();
    return 1;
  });
}

CreateClusterDialog::~CreateClusterDialog() { JoinWorker(); }

bool CreateClusterDialog::RunOnUi(const std::function<void()>& work) {
  return Send(kRunOnUiMessage, 0, reinterpret_cast<intptr_t>(&work)) != 0;
}

void CreateClusterDialog::ShowProgress(const std::string& text) {
  RunOnUi([this, &text] {
    if (auto* status = GetControl<ui::MarkupControl>(kMainTextId)) {
      status->SetMarkupText(wait_look::TextBlock(ui::markup::EscapeText(text)));
    }
  });
}

void CreateClusterDialog::ShowError(const std::string& text) {
  RunOnUi([&text] { GetNotificationManager().ShowError("", text, nullptr); });
}

int CreateClusterDialog::DoWork() {
  if (servers_ == nullptr || controller_ == nullptr || nodes_ == nullptr || servers_->size() < 2) return kNothingMade;
  ClusterCreationSteps steps(*nodes_, *controller_, *this);
  try {
    return Create(steps);
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "CreateClusterDialog::Worker>>the creation raised: %s", error.what());
  } catch (...) {
    GetLogManager().LogError(0, "CreateClusterDialog::Worker>>the creation raised an unknown exception");
  }
  ShowError("Unexpected error occurred. The storage creation stopped.");
  return steps.HasCreatedAnything() ? kStepFailed : kNothingMade;
}

bool CreateClusterDialog::MakeRecord(const SharedPtr<Connection>& server, const std::string& serial,
                                     SharedPtr<NodeDescription>& record) {
  record = SharedPtr<NodeDescription>(new NodeDescription());
  const std::string deviceName = MakeUniqueDeviceName(server->GetHostID(), kDeviceBaseName, 0);
  if (!MakeBasicFields(*server, *controller_, serial, deviceName, *record)) return false;
  // A name the server would refuse only after the storage's files were made is refused here.
  if (!IsValidIqn(record->targetName)) {
    ShowError("The storage cannot be created on " + server->GetHostID().GetValueText() + ": its target name " +
              record->targetName + " is no valid iSCSI name (at most " + std::to_string(kMaxIqnLength) +
              " characters).");
    return false;
  }
  return true;
}

int CreateClusterDialog::Create(ClusterCreationSteps& steps) {
  const std::vector<SharedPtr<Connection>> servers = *servers_;
  ConsoleFrontController* front = GetFrontController();
  for (const SharedPtr<Connection>& server : servers) {
    if (server->GetState() == Connection::kConnected) continue;
    const HostID host = server->GetHostID();
    if (front != nullptr) RunOnUi([front, &host] { front->ConnectToHost(host, true, 1); });
    if (server->GetState() != Connection::kConnected) return kNothingMade;
  }
  // A server twice would be made its own partner under one target name.
  for (size_t n = 0; n < servers.size(); ++n) {
    for (size_t other = 0; other < n; ++other) {
      if (IsSameServer(*servers[n], *servers[other])) {
        ShowError("The storage cannot be created: the server " + servers[n]->GetHostID().GetValueText() +
                  " is chosen more than once.");
        return kNothingMade;
      }
    }
  }
  // Every server's folder is known before the first one is asked to make anything.
  for (const SharedPtr<Connection>& server : servers) {
    if (StoragePoolFolder(*server).empty()) {
      ShowError("The storage cannot be created on " + server->GetHostID().GetValueText() +
                ": the server names no storage pool folder.");
      return kNothingMade;
    }
  }

  const std::string serial = NewGuidText();
  const InterfaceMap interfaces[] = {InterfaceMap(new NetworkInterfaceAddresses()),
                                     InterfaceMap(new NetworkInterfaceAddresses()),
                                     InterfaceMap(new NetworkInterfaceAddresses())};
  // Every node's record and interfaces, the third's too, before anything is made: a run that
  // stops for one of them leaves no half-made storage behind.
  const size_t count = std::min<size_t>(servers.size(), 3);
  SharedPtr<NodeDescription> records[3];
  for (size_t n = 0; n < count; ++n) {
    controller_->AddServer(servers[n]);
    if (!MakeRecord(servers[n], serial, records[n])) return kNothingMade;
    if (!controller_->RequestNetworkInterfaces(servers[n], interfaces[n])) return kNothingMade;
    (*nodes_)[servers[n]->GetHostID().GetValueText()] = records[n];
  }
  for (size_t n = 0; n < count; ++n) {
    if (steps.Record(*servers[n]).Get() == nullptr) return kNothingMade;
  }
  FillTwoNodePartners(*controller_, *records[0], interfaces[0], *records[1], interfaces[1]);
  // Each pair of nodes gets a link secret of its own, given to both of its nodes from here.
  PairSecrets secrets;
  if (!secrets.Made()) {
    ShowError("The storage cannot be created: the secrets of its nodes' links cannot be made.");
    return kNothingMade;
  }
  records[0]->linkSecrets = "#p1=" + secrets.between[0][1];
  records[1]->linkSecrets = "#p1=" + secrets.between[0][1];
  const WipedLinkSecrets wiped{records, count};

  if (!steps.CreateFirstTwoNodes(servers)) return kStepFailed;
  if (count == 2) return kCreated;

  const SharedPtr<Connection>& third = servers[2];
  FillThirdNodePartners(*controller_, *records[2], *records[0], *records[1]);
  FillNodeZeroForThird(*controller_, *records[0], *records[2], interfaces[2]);
  FillAccessRulePartners(*records[0], *records[1], *records[2]);
  records[2]->linkSecrets = "#p1=" + secrets.between[0][2] + ";#p2=" + secrets.between[1][2];

  if (!steps.CreateNodeStorage(third) || !steps.AddPartner(servers[0])) return kStepFailed;
  // Nodes 0 and 1 take the new node's secrets through their own connections.
  for (size_t n = 0; n < 2; ++n) {
    if (!steps.PairWith(servers[n], records[2]->targetName, secrets.between[n][2])) return kStepFailed;
  }
  for (size_t n = 0; n < 2; ++n) {
    if (!steps.AddPartnerConnectionRule(servers[n])) return kStepFailed;
  }
  return steps.StartSynchronization(third, servers[0]) ? kCreated : kStepFailed;
}
