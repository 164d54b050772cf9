// The file selector's server side: the host it works with and the login for it, the one-time
// login to a mirror partner, the size of a file on the server and the server's file browser.
// Every call opens and closes its own channels on the user-interface thread.
#include <memory>
#include <string>

#include "console/controller/host_login_data.h"
#include "console/dialogs/image_browser/browser_records.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/plugins/expressions/expression.h"
#include "console/plugins/loader/plugin.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_file_selector.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "platform/ui/window/messages.h"

namespace {

// Closes a channel opened for one call when the call ends.
class ChannelLease {
 public:
  ChannelLease(const HostID& server, unsigned channel) : server_(server), channel_(channel) {}
  ~ChannelLease() {
    CLVResponse reply;
    LumivaneFacade::Logoff(server_, &reply, channel_);
  }
  ChannelLease(const ChannelLease&) = delete;
  ChannelLease& operator=(const ChannelLease&) = delete;

 private:
  HostID server_;
  unsigned channel_;
};

// Opens a channel to `server`; true when it opened with an OK greeting.
bool OpenChannelTo(const HostID& server, unsigned& channel) {
  CLVResponse reply;
  channel = 0;
  return LumivaneFacade::OpenChannel(server, &reply, &channel) == 0 && reply.IsOK() && channel != 0;
}

// The plain login on `channel`: done only when the call returned 0 and the reply is OK.
bool PlainLogin(const HostID& server, unsigned channel, const std::string& login,
                const std::string& password) {
  CLVResponse reply;
  return LumivaneFacade::Login(server, &reply, login, password, channel) == 0 && reply.IsOK();
}

}  // namespace

SharedPtr<LoginCredentials> WizardControlFileSelector::CredentialsOf(
    const OperationRemoteHostParameters& host) const {
  SharedPtr<LoginCredentials> credentials(new LoginCredentials());
  const WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return credentials;
  const HostLoginData login = host.GetLoginData(*context);
  credentials->useChap = login.useChap;
  if (login.useChap) {
    credentials->chapLocalName = login.name;
    credentials->chapLocalSecret = login.secret;
    credentials->chapPeerName = login.peerName;
    credentials->chapPeerSecret = login.peerSecret;
    credentials->secureChannel = login.secureChannel;
  } else {
    credentials->login = login.name;
    credentials->password = login.secret;
  }
  return credentials;
}

bool WizardControlFileSelector::RequestPartnerLogin(const HostID& issuer, unsigned channel,
                                                    HostID& partner, std::string& login,
                                                    std::string& password) const {
  const WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return false;
  partner = partnerNames_.host.GetHost(*context);
  CLVResponse reply;
  if (LumivaneFacade::GetOneTimeAuthToPartner(issuer, &reply,
                                              context->GetParameterValue(partnerNames_.deviceID),
                                              context->GetParameterValue(partnerNames_.partnerTargetName),
                                              channel) != 0 ||
      !reply.IsOK()) {
    return false;
  }
  login = reply.GetParam("login");
  password = reply.GetParam("password");
  return true;
}

std::string WizardControlFileSelector::QueryVorlansetSize(const HostID& server, unsigned channel,
                                                          const std::string& path) {
  CLVResponse reply;
  if (LumivaneFacade::GetVorlansetSize(server, &reply, path, kSizePlugin, channel) != 0 || !reply.IsOK()) {
    return "0";
  }
  return UInt64ToString(StrToUInt64(reply.GetResultValue()));
}

std::string WizardControlFileSelector::PartnerFileSize(const HostID& issuer, unsigned channel,
                                                       const std::string& path) const {
  HostID partner;
  std::string login;
  std::string password;
  if (!RequestPartnerLogin(issuer, channel, partner, login, password)) return {};
  unsigned partnerChannel = 0;
  if (!OpenChannelTo(partner, partnerChannel)) return "0";
  ChannelLease lease(partner, partnerChannel);
  if (!PlainLogin(partner, partnerChannel, login, password)) return "0";
  return QueryVorlansetSize(partner, partnerChannel, path);
}

std::string WizardControlFileSelector::GetFileSize(const std::string& path) {
  if (path.empty()) return {};
  const WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return "0";
  if (!remoteHost_) {
    const HostID server = context->GetHostID();
    return oneTimeAuth_ ? PartnerFileSize(server, 0, path) : QueryVorlansetSize(server, 0, path);
  }
  const HostID remote = remoteNames_.GetHost(*context);
  CLVResponse reply;
  unsigned channel = 0;
  const bool connected = ConnectToRemoteHost(remote, *context, remoteNames_, reply, channel);
  if (channel == 0) return "0";
  ChannelLease lease(remote, channel);
  if (!connected) return "0";
  // The one-time login is asked for on the channel that is logged in to the remote host.
  return oneTimeAuth_ ? PartnerFileSize(remote, channel, path) : QueryVorlansetSize(remote, channel, path);
}

bool WizardControlFileSelector::BrowseServer() {
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return false;
  std::string typeName = context->GetParameterValue("CtxDeviceType");
  IPlugin* plugin = context->GetPlugin();
  if (typeName.empty() && plugin != nullptr) {
    std::pair<std::string, std::string> info;
    plugin->GetWizardInfo(context->GetParameterValue(WizardExecutionContext::kRunWizardName), info);
    typeName = info.first;
  }
  const SharedPtr<DeviceInfo> type = GetDeviceTypesRegistry().FindDeviceType(typeName);
  if (plugin == nullptr || type.Get() == nullptr) return false;

  HostID server = context->GetHostID();
  SharedPtr<LoginCredentials> credentials;
  if (remoteHost_) {
    credentials = CredentialsOf(remoteNames_);
    server = remoteNames_.GetHost(*context);
  }
  if (server.IsEmpty()) server = HostID(context->GetParameterValue("hostName"), context->GetParameterValue("port"));
  if (oneTimeAuth_) {
    unsigned channel = 0;
    std::unique_ptr<ChannelLease> lease;
    if (remoteHost_) {
      CLVResponse reply;
      const bool connected = ConnectToRemoteHost(server, *context, remoteNames_, reply, channel);
      if (channel != 0) lease = std::make_unique<ChannelLease>(server, channel);
      if (!connected) return false;
    }
    HostID partner;
    std::string login;
    std::string password;
    if (!RequestPartnerLogin(server, channel, partner, login, password)) return false;
    // The partner takes the one-time login as a plain one.
    credentials = SharedPtr<LoginCredentials>(new LoginCredentials());
    credentials->login = login;
    credentials->password = password;
    server = partner;
  }

  if (pluginExpression_.Get() != nullptr) pluginText_ = pluginExpression_->Evaluate(context);
  if (aliasExpression_.Get() != nullptr) aliasText_ = aliasExpression_->Evaluate(context);
  OpenImageDialogParameters parameters;
  parameters.server = server;
  parameters.pluginName = pluginText_.empty() ? type->GetModuleIdText() : pluginText_;
  // The files show the picture of the kind of device they become.
  parameters.fileImage = type->GetIcons().small;
  parameters.browseMode = viewMode_;
  parameters.parent = GetPage();
  if (!okCaptionKey_.empty()) {
    const ILanguageDataProvider* texts = context->GetLanguageDataProvider();
    parameters.buttonText = texts != nullptr ? texts->GetText(okCaptionKey_) : okCaptionKey_;
  }
  parameters.credentials = credentials;
  parameters.filter = filter_;
  COpenImageDialog dialog(parameters);
  if (!aliasText_.empty()) dialog.SetRootFilter(aliasText_);
  if (!sizeParameter_.empty()) dialog.SetReturnFileSize(true);
  if (dialog.DoModal() == ui::id::kOk) {
    const std::string path =
        ReplaceFileExtension(GetRealPath(dialog.GetSelectedPath()), replacementExtension_);
    if (!value_.IsEqualToText(path)) {
      value_.SetValue(path);
      if (!sizeParameter_.empty()) {
        parts_.size = dialog.GetSelectedFileSize();
        parts_.sizePath = path;
      }
      if (!extensionParameter_.empty()) parts_.extension = ExtensionOf(path);
      AddToHistory(path);
      ShowValue();
    }
  }
  // Cancelled or not, the browse ran: the control raises its change.
  return true;
}
