#include "console/dialogs/server/server_advanced_config_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

void ServerAdvancedConfigCtrl::AddLayout() {
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_COMMON", true);
  AddProperty(0, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_MAX_PENDING_REQUESTS", "", true);
  AddProperty(1, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_MIN_BUFFER_SIZE", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_TCP", true);
  AddProperty(9, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_TCP_KEEP_ALIVE", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_ISCSI_SESSIONS", true);
  AddProperty(2, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_INITIAL_R2T", "", true);
  AddProperty(3, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_IMMEDIATE_DATA", "", true);
  AddProperty(4, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_DEF_TIME2WAIT", "", true);
  AddProperty(5, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_FIRST_BURST_LENGTH", "", true);
  AddProperty(6, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_MAX_BURST_LENGTH", "", true);
  AddProperty(7, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_RECEIVE_DATA_SEG_LENGTH", "", true);
  AddProperty(8, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_ISCSI_STRICT_PTOROCOL_PARAMS_CHECKING", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_LOGROTATION", true);
  AddProperty(11, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_SIZE", "", true);
  AddProperty(10, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_PERIOD", "", true);
  AddProperty(12, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOGROTATE_KEEP_LAST_FILES", "", true);
  AddProperty(18, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_LOG_LEVEL", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_PERFORMANCE", true);
  AddProperty(13, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_PERFORMANCE_VALUE", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_FREE_SPACE_MONITOR", true);
  AddProperty(16, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_ENABLED", "", true);
  AddProperty(17, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_THRESHOLD_PERCENT", "", true);
  AddGroup("IDS_HOST_CFG_PAGE_GRP_ADV_CFG_STORAGE_POOL", true);
  AddProperty(19, "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_STORAGE_POOL_PATH", "", true);
}

void ServerAdvancedConfigCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<Connection>& connection = serverItem.GetConnection();
  if (connection.Get() == nullptr) return;
  const AdvancedServerOptions& options = *connection->GetAdvancedServerOptions();
  const struct {
    int row;
    uint32_t value;
  } numbers[] = {
      {0, options.GetMaxPendingRequests()},      {1, options.GetMinBufferSize()},
      {9, options.GetTcpKeepAlivePeriod()},      {2, options.GetIScsiInitialR2T()},
      {3, options.GetIScsiImmediateData()},      {4, options.GetIScsiDefaultTime2Wait()},
      {5, options.GetIScsiFirstBurstLength()},   {6, options.GetIScsiMaxBurstLength()},
      {7, options.GetIScsiMaxReceiveDataSegmentLength()},
      {10, options.GetLogRotatePeriodHours()},
      {11, options.GetLogRotateSize()},          {12, options.GetLogRotateKeepLastFiles()},
      {18, options.GetLogLevel()},
  };
  for (const auto& number : numbers) SetPropertyValue(number.row, UIntToString(number.value));
  SetPropertyValue(8, Text(options.GetIScsiStrictProtocolChecking() ? "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_VALUE_YES"
                                                                    : "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_VALUE_NO"));
  // The monitor's state is known only from a connected server; an appliance has none.
  if (connection->GetState() == Connection::kConnected) {
    const bool appliance = connection->GetVSAServer().Get() != nullptr;
    SetPropertyVisible(13, !appliance);
    if (!appliance) {
      SetPropertyValue(13, Text(EqualsIgnoringCase(options.GetPerformanceMonitorEnabled(), "yes")
                                    ? "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_PERFORMANCE_VALUE_YES"
                                    : "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_PERFORMANCE_VALUE_NO"));
    }
  }
  SetPropertyVisible(16, true);
  const bool monitor = options.GetFSMEnabled();
  SetPropertyValue(16, Text(monitor ? "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_VALUE_YES"
                                    : "IDS_HOST_CFG_PAGE_ADV_CFG_PROP_FSM_VALUE_NO"));
  SetPropertyVisible(17, monitor);
  if (monitor) SetPropertyValue(17, UIntToString(options.GetFSMThresholdPercent()) + " %");
  SetPropertyValue(19, options.GetDefaultStoragePoolPath());
}
