#include "console/controller/console_refresh.h"

#include <utility>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/target.h"
#include "platform/ui/window/window.h"

void FillConsoleRefreshRequest(const SharedPtr<SnapinItem>& selected,
                               ConsoleRefreshRequest& request) {
  if (selected.Get() == nullptr) return;
  request.kind = selected->GetKind();
  request.host = selected->GetHostID();
  request.item = selected.Get();
  const SharedPtr<Target>& target = selected->GetTarget();
  request.targetId = target.Get() != nullptr ? target->GetTargetId() : std::string();
}

bool DeliverConsoleRefreshResult(const SharedPtr<SnapinItem>& selected,
                                 const ConsoleRefreshResult& result) {
  if (selected.Get() == nullptr || selected.Get() != result.request.item) return false;
  ConsoleRefreshRequest now;
  FillConsoleRefreshRequest(selected, now);
  if (now.kind != result.request.kind || now.host.GetKey() != result.request.host.GetKey() ||
      now.targetId != result.request.targetId) {
    return false;
  }
  selected->OnSnapinCommand(result.command, result);
  return true;
}

void ApplyConsoleRefreshResult(Connection& connection, const ConsoleRefreshResult& result) {
  using Text = ConsoleRefreshResult::Text;
  connection.SetTargets(result.texts[Text::kTargets]);
  connection.SetDevices(result.texts[Text::kDevices]);
  connection.SetPermissions(result.texts[Text::kPermissions]);
  if (result.texts[Text::kStatistic].empty() || result.request.targetId.empty()) return;
  const SharedPtr<Connection::Targets> targets = connection.GetTargets();
  if (targets.Get() == nullptr) return;
  for (const SharedPtr<Target>& target : *targets) {
    if (target.Get() != nullptr && target->GetTargetId() == result.request.targetId) {
      connection.SetTargetStatistic(target, result.texts[Text::kStatistic]);
      return;
    }
  }
}

void HandleConsoleRefreshMessages(ui::Window& treeWindow,
                                  std::function<SharedPtr<SnapinItem>()> selection,
                                  std::function<void(const SharedPtr<SnapinItem>&)> delivered) {
  treeWindow.OnMessage(kConsoleRefreshRequestMessage, [selection](uintptr_t, intptr_t lparam) {
    auto* request = reinterpret_cast<ConsoleRefreshRequest*>(lparam);
    if (request != nullptr) FillConsoleRefreshRequest(selection(), *request);
    return intptr_t{0};
  });
  treeWindow.OnMessage(kConsoleRefreshResultMessage, [selection, delivered](uintptr_t, intptr_t lparam) {
    const auto* result = reinterpret_cast<const ConsoleRefreshResult*>(lparam);
    if (result == nullptr) return intptr_t{0};
    const SharedPtr<SnapinItem> item = selection();
    if (DeliverConsoleRefreshResult(item, *result) && delivered) delivered(item);
    return intptr_t{0};
  });
}
