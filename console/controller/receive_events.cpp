// The server's events and its notification types, read behind a wait dialog.
#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/connection.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/delegates/function_wrapper.h"
#include "foundation/delegates/wait_dlg_delegate.h"
#include "platform/ui/window/window.h"

namespace {

SharedPtr<WaitDlgDelegate> AsStep(FunctionWrapperBase* call) {
  return SharedPtr<WaitDlgDelegate>(new WD_SimpleTaskDelegate(SharedPtr<FunctionWrapperBase>(call)));
}

}  // namespace

void ConsoleFrontController::ReceiveEvents(Connection& connection) {
  GenericWaitDlg dialog(GetLocalizationManager().GetText("IDS_MSG_RECEIVING_EVENTS"),
                        ui::Window::GetActiveWindow());
  // Neither step reports a failure to the list, so the second always runs; the connection asks
  // for the notification types only once its events are loaded.
  dialog.AppendDelegate(
      AsStep(new FunctionWrapperRT_0<bool, Connection>(&connection, &Connection::LoadServerEvents)));
  dialog.AppendDelegate(
      AsStep(new FunctionWrapperNoRT_0<Connection>(&connection, &Connection::RefreshNotificationTypes)));
  dialog.DoModal();
}
