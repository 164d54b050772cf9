// The server object's file browser dialog.
#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/dialogs/library_icons.h"
#include "automation/dialogs/open_image_dialog.h"
#include "automation/objects/text_out.h"
#include "platform/ui/images/theme_icons.h"
#include "platform/ui/window/messages.h"

namespace lumivanex {
namespace {

// The browse mode the server object opens the dialog in.
constexpr int kBrowseMode = 2;
// The library's icon the dialog shows as its window's, at the icon's default size.
constexpr uint32_t kFileBrowserIcon = 248;
constexpr int kDefaultIconSize = 32;

// The plug-in whose image folders the dialog shows for `plugin`; empty for one without.
const char* BrowsedPlugin(LUMIVANE_PLUGIN_ID plugin) {
  switch (plugin) {
    case LUMIVANE_IMAGE_PLUGIN:
    case LUMIVANE_HA_PLUGIN:
      return "Vorlanset";
    case LUMIVANE_REZ_PLUGIN:
      return "REZ";
    default:
      return "";
  }
}

}  // namespace

HRESULT CLumivaneServer::ShowFileBrowser(LUMIVANE_PLUGIN_ID pluginID, IFileBrowserEvents* eventsCallback,
                                         VARIANT_BOOL* pCancelled, BSTR* pFullPath) {
  LogEnterLeave trace("CLumivaneServer::ShowFileBrowser");
  ClearObjectError();
  if (!connected_ && eventsCallback == nullptr) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  LogManager::Instance().LogInfo("%s", "ShowFileBrowser");
  if (!pFullPath || !pCancelled) return E_POINTER;
  const std::string plugin = BrowsedPlugin(pluginID);
  if (plugin.empty()) {
    *pFullPath = nullptr;
    return ReportServerError(LUMIVANE_ERR_PLUGIN_DOES_NOT_SUPPORT);
  }
  COpenImageDialog dialog(hostId_, plugin, kBrowseMode, nullptr, eventsCallback,
                          ui::ThemeIcon(LibraryIconName(kFileBrowserIcon), kDefaultIconSize));
  const int ended = dialog.DoModal();
  if (ended == ui::id::kCancel) {
    *pCancelled = VARIANT_TRUE;
    *pFullPath = nullptr;
    if (dialog.error_code() != 0) return ReportServerError(dialog.error_code());
    return S_OK;
  }
  if (ended != ui::id::kOk) {
    // No dialog ran (no user interface in this process): no choice to report as one.
    *pFullPath = nullptr;
    return ReportServerError(LUMIVANE_ERR_ERROR, std::string("The file browser dialog cannot be shown: ")
                                                     .append(dialog.last_error().empty() ? "no user interface runs in this process"
                                                                                          : dialog.last_error()));
  }
  *pCancelled = VARIANT_FALSE;
  return TextOut(dialog.chosen_path(), pFullPath);
}

}  // namespace lumivanex
