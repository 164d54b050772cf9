// The items of a mirrored pool ("Du Plane"): one category per node of the mirror and the device
// settings under the pool's own category, shown from and written back to the pool's parameters.

#include <string>

#include "provider_config/configuration_manager.h"
#include "provider_config/logger.h"
#include "provider_config/smis_configurator/configurator_dialog.h"

namespace {

struct NodeRow {
  const char* caption;
  const char* parameter;
  bool password;
};

constexpr NodeRow kFirstNode[] = {
    {"path", "path", false},
    {"AutoSynchEnabled", "AutoSynchEnabled", false},
    {"firstNodeALUAOptimized", "firstNodeALUAOptimized", false},
    {"partnerSyncInterfaces", "SyncInterface", false},
    {"partnerHBInterfaces", "HBInterface", false},
    {"AuthChapType", "AuthChapType", false},
    {"AuthChapLogin", "AuthChapLogin", false},
    {"AuthChapPassword", "AuthChapPassword", true},
    {"AuthMChapName", "AuthMChapName", false},
    {"AuthMChapSecret", "AuthMChapSecret", true},
};

constexpr NodeRow kSecondNode[] = {
    {"partnerPath", "partnerPath", false},
    {"partnerHostName", "partnerHostName", false},
    {"partnerPortNumber", "partnerPortNumber", false},
    {"partnerUserName", "partnerUserName", false},
    {"partnerPassword", "partnerPassword", true},
    {"partnerAutoSynchEnabled", "partnerAutoSynchEnabled", false},
    {"secondNodeALUAOptimized", "secondNodeALUAOptimized", false},
    {"partnerSyncInterfaces", "partnerSyncInterface", false},
    {"partnerHBInterfaces", "partnerHBInterface", false},
    {"partnerAuthChapType", "partnerAuthChapType", false},
    {"partnerAuthChapLogin", "partnerAuthChapLogin", false},
    {"partnerAuthChapPassword", "partnerAuthChapPassword", true},
    {"partnerAuthMChapName", "partnerAuthMChapName", false},
    {"partnerAuthMChapSecret", "partnerAuthMChapSecret", true},
};

constexpr NodeRow kThirdNode[] = {
    {"thirdNodeImagePath", "thirdNodeImagePath", false},
    {"thirdNodeIP", "thirdNodeIP", false},
    {"thirdNodePort", "thirdNodePort", false},
    {"thirdNodeLogin", "thirdNodeLogin", false},
    {"thirdNodePassword", "thirdNodePassword", true},
    {"thirdNodeAutoSynch", "thirdNodeAutoSynch", false},
    {"thirdNodeALUAOptimized", "thirdNodeALUAOptimized", false},
    {"partnerSyncInterfaces", "thirdNodeSyncInterface", false},
    {"partnerHBInterfaces", "thirdNodeHBInterface", false},
    {"thirdNodeChapType", "thirdNodeChapType", false},
    {"thirdNodeChapLogin", "thirdNodeChapLogin", false},
    {"thirdNodeChapPassword", "thirdNodeChapPassword", true},
    {"thirdNodeMChapName", "thirdNodeMChapName", false},
    {"thirdNodeMChapSecret", "thirdNodeMChapSecret", true},
};

struct Node {
  const char* caption;
  const NodeRow* rows;
  std::size_t count;
};
constexpr Node kNodes[] = {
    {"First Node", kFirstNode, std::size(kFirstNode)},
    {"Second Node", kSecondNode, std::size(kSecondNode)},
    {"Third Node", kThirdNode, std::size(kThirdNode)},
};

constexpr const char* kDeviceSettings[] = {"syncSessionCount", "CacheSizeMB", "CacheMode", "InitializationMethod",
                                           "SectorSize"};
constexpr const char* kSectorSizeDescription =
    "Device sector size. Possible values: 512 or 4096(May be incompatible with some clients!) bytes.";

// The node of the category `caption`, or null.
const Node* NodeOf(const std::string& caption) {
  for (const Node& node : kNodes) {
    if (caption == node.caption) return &node;
  }
  return nullptr;
}

// The parameter that the item `caption` of `node` shows; the caption itself when no row has it.
std::string ParameterOf(const Node& node, const std::string& caption) {
  for (std::size_t i = 0; i < node.count; ++i) {
    if (caption == node.rows[i].caption) return node.rows[i].parameter;
  }
  return caption;
}

}  // namespace

void CConfiguratorDlg::AddMirroredPoolItems(ui::PropertyItem* pool, int index) {
  const LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
  const auto parameter = [&](const char* key, std::string* value) {
    return settings.GetConcretePoolParameter(index, key, value);
  };
  // The third node is shown only when every one of its parameters is there.
  bool has_third = true;
  for (const NodeRow& row : kThirdNode) {
    std::string ignored;
    if (!parameter(row.parameter, &ignored)) {
      has_third = false;
      break;
    }
  }
  for (const Node& node : kNodes) {
    if (&node == &kNodes[2] && !has_third) break;
    ui::PropertyItem* category = pool->AddChildItem(ui::PropertyKind::kCategory, node.caption);
    for (std::size_t i = 0; i < node.count; ++i) {
      std::string value;
      parameter(node.rows[i].parameter, &value);
      category->AddChildItem(node.rows[i].password ? ui::PropertyKind::kPassword : ui::PropertyKind::kText,
                             node.rows[i].caption, value);
    }
    category->Expand(true);
  }
  for (const char* key : kDeviceSettings) {
    std::string value;
    const bool sector_size = std::string(key) == "SectorSize";
    if (!parameter(key, &value) && sector_size) value = "512";
    ui::PropertyItem* item = pool->AddChildItem(ui::PropertyKind::kText, key, value);
    if (sector_size) item->SetDescription(kSectorSizeDescription);
  }
}

void CConfiguratorDlg::SaveMirroredPool(const ui::PropertyItem& pool, int index) {
  LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
  settings.ClearConcretePoolParameters(index);
  for (const auto& item : pool.children()) {
    LogLine(3, kFacilityConfigurator, "Processing Concrete Pool (index = %d) param: %s", index,
            item->caption().c_str());
    if (const Node* node = NodeOf(item->caption())) {
      for (const auto& row : item->children()) {
        LogLine(3, kFacilityConfigurator, "Processing HA Node (\"%s\") Parameter: %s", node->caption,
                row->caption().c_str());
        if (!settings.SetConcretePoolParameter(index, ParameterOf(*node, row->caption()), row->value())) {
          NotePoolRefusal(*row, index);
        }
      }
      continue;
    }
    SavePoolItem(*item, index);
  }
}
