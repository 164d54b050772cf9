#include "console/model/connection.h"
#include "console/pages/server/host_log_page.h"
#include "console/pages/server/host_log_page_vsa.h"
#include "console/tree/snapin_item.h"

bool HostLogPage::IsPageHidden() const {
  const Connection* connection = item().Get() != nullptr ? item()->GetConnection().Get() : nullptr;
  return connection == nullptr || connection->GetState() != Connection::kConnected;
}

bool HostLogPageVSA::IsPageHidden() const {
  const Connection* connection = item().Get() != nullptr ? item()->GetConnection().Get() : nullptr;
  return connection == nullptr || connection->GetVSAServer().Get() == nullptr;
}
