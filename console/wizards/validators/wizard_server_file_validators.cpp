#include "console/wizards/validators/wizard_server_file_validators.h"

#include <cstdint>
#include <vector>

#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/validators/validator_texts.h"
#include "console/wizards/validators/file_name_symbols.h"
#include "console/wizards/validators/wizard_message_descriptor.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

constexpr char kCheckExists[] = "CheckExists";
constexpr char kCompleted[] = "Completed";
constexpr char kInvalidPath[] = "Failed: invalid path provided";
constexpr char kNoSuchFile[] = "Failed: No such file or directory";
constexpr char kFileInUse[] = "Failed: Specified file can not be opened";
constexpr char kNoRights[] = "Failed : insufficient rights";

// Why a command did not go out: a value its line cannot carry (the reply says which), else the
// lost connection.
std::string UnsentMessage(int sent, const CLVResponse& reply) {
  return sent == LumivaneFacade::kResponseRefused ? reply.GetDescription()
                                                  : ConsoleText("IDS_MSG_ERR_HOST_LOSE_CONNECTION");
}

std::string ForServer(const std::string& key, const HostID& server) {
  return GetLocalizationManager().FormatText(key, server.GetValueText());
}

}  // namespace

WizardExecutionContext* WizardServerPathValidator::Begin(
    IWizardPage* page, IWizardExecutionServices* services, std::string& message, std::string& details,
    LumivaneFacade::SocketServiceHandleHolder& holder, HostID& server, unsigned& channel, bool& failed) {
  failed = false;
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || GetValidateParamName().empty()) return nullptr;
  CLVResponse login;
  if (!ReachServer(*context, holder, server, channel, login)) {
    message = login.GetStatusMessage();
    details = login.GetVsaStatusMessage();
    failed = true;
    return nullptr;
  }
  return context;
}

WizardServerFileValidator::WizardServerFileValidator() = default;
WizardServerFileValidator::~WizardServerFileValidator() = default;

bool WizardServerFileValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  mode_ = kNoRule;
  if (element.HasAttribute("shouldExist")) {
    const std::string shouldExist = element.GetAttribute("shouldExist", "");
    if (!shouldExist.empty()) mode_ = ParseBool(shouldExist, true) ? kMustExist : kMustNotExist;
    isFolder_ = element.GetAttributeBool("isFolderValidator", false);
  } else if (const std::string size = element.GetAttribute("compareSize", ""); !size.empty()) {
    expectedSize_.Reset(new Expression(size));
    mode_ = kCompareSize;
    const std::string unit = element.GetAttribute("compareSizeType", "");
    unit_ = EqualsIgnoringCase(unit, "gb")     ? kGigabytes
            : EqualsIgnoringCase(unit, "kb")   ? kKilobytes
            : EqualsIgnoringCase(unit, "byte") ? kBytes
                                               : kMegabytes;
  }
  return true;
}

bool WizardServerFileValidator::HasMessageBox() const {
  return !noMessageBox_ && WizardServerValidator::HasMessageBox();
}

bool WizardServerFileValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                         std::string& message, std::string& details) {
  noMessageBox_ = true;
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  bool failed = false;
  WizardExecutionContext* context = Begin(page, services, message, details, holder, server, channel, failed);
  if (context == nullptr) return !failed;
  const std::string path = context->GetParameterValue(GetValidateParamName());
  if (path.empty()) return true;
  // The error box was shown: the page shows nothing more.
  if (!CheckFileNameSymbols(path)) return false;
  if (mode_ != kCompareSize) return CheckExistence(*context, server, channel, path, message, details);
  if (expectedSize_.Get() != nullptr) return CompareSize(*context, server, channel, path, message);
  return true;
}

std::string WizardServerFileValidator::ChainedMessage(WizardExecutionContext& context,
                                                      const std::string& fallbackKey,
                                                      const HostID& server) const {
  std::string text = ErrorExpressionText(&context);
  if (text.empty()) text = ErrorMessageText(&context);
  if (text.empty() && !fallbackKey.empty()) text = ForServer(fallbackKey, server);
  return text;
}

bool WizardServerFileValidator::CheckExistence(WizardExecutionContext& context, const HostID& server,
                                               unsigned channel, const std::string& path,
                                               std::string& message, std::string& details) {
  LVCommandBuilder command(kCheckExists);
  if (!GetCommandModuleId().empty()) command.SetModuleId(GetCommandModuleId());
  command.AddParam("filename", path);
  command.AddParam("pluginname", GetPluginName());
  command.AddParam("function", kCheckExists);
  CLVResponse reply;
  if (const int sent = LumivaneFacade::SendCommandOnChannel(server, &reply, command.GetXml(), channel);
      sent != LumivaneFacade::kResponseOk) {
    message = UnsentMessage(sent, reply);
    return false;
  }
  noMessageBox_ = false;
  const std::string status = reply.IsOK() ? reply.GetParam(kCheckExists) : std::string();
  const auto is = [&status](const char* text) { return EqualsIgnoringCase(status, text); };
  if (isFolder_) {
    if (!reply.IsOK() || status.empty() || mode_ == kNoRule) return false;
    if (mode_ == kMustExist) {
      if (is(kCompleted)) return true;
      message = ChainedMessage(context, "IDS_MSG_ERR_PATH_DOES_NOT_EXISTS", server);
      return false;
    }
    if (is(kInvalidPath)) return true;
    message = ChainedMessage(context, "IDS_MSG_ERR_FILE_ALREADY_EXISTS", server);
    return false;
  }
  if ((mode_ == kMustExist && is(kCompleted)) ||
      (mode_ == kMustNotExist && (is(kInvalidPath) || is(kNoSuchFile)))) {
    return true;
  }
  const char* key = is(kInvalidPath) ? "IDS_MSG_ERR_PATH_DOES_NOT_EXISTS"
                    : is(kFileInUse) ? "IDS_MSG_ERR_FILE_CAN_NOT_BE_OPENED"
                    : is(kNoRights)  ? "IDS_MSG_ERR_FILE_ACCESS_DENY"
                                     : nullptr;
  if (key != nullptr) {
    message = ForServer(key, server);
    details = status;
    return false;
  }
  message = ChainedMessage(context,
                           is(kCompleted) ? "IDS_MSG_ERR_FILE_ALREADY_EXISTS" : "IDS_MSG_ERR_FILE_NAME_IS_NOT_VALID",
                           server);
  return false;
}

bool WizardServerFileValidator::CompareSize(WizardExecutionContext& context, const HostID& server,
                                            unsigned channel, const std::string& path,
                                            std::string& message) {
  CLVResponse reply;
  if (const int sent = LumivaneFacade::GetVorlansetSize(server, &reply, path, GetPluginName(), channel);
      sent != LumivaneFacade::kResponseOk) {
    message = UnsentMessage(sent, reply);
    return false;
  }
  if (!reply.IsSucceeded()) {
    message = ChainedMessage(context, "", server);
    return false;
  }
  uint64_t size = StrToUInt64(reply.GetResultValue());
  const int divisions = unit_ == kKilobytes ? 1 : unit_ == kMegabytes ? 2 : unit_ == kGigabytes ? 3 : 0;
  for (int i = 0; i < divisions; ++i) size /= 1024;
  const uint64_t expected = StrToUInt64(expectedSize_->Evaluate(&context));
  if (size == expected) return true;
  // Sizes that differ refuse the page, as every other failure of the comparison does.
  message = ChainedMessage(context, "", server);
  return false;
}

WizardServerFreeSpaceValidator::WizardServerFreeSpaceValidator() = default;
WizardServerFreeSpaceValidator::~WizardServerFreeSpaceValidator() = default;

bool WizardServerFreeSpaceValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  requiredSize_.Reset(new Expression(element.GetAttribute("param1", "")));
  return true;
}

std::string WizardServerFreeSpaceValidator::FolderOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string folder(kBrowserRoot);
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) folder.append(parts[i]).push_back('\\');
  return folder;
}

bool WizardServerFreeSpaceValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                              std::string& message, std::string& details) {
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  bool failed = false;
  WizardExecutionContext* context = Begin(page, services, message, details, holder, server, channel, failed);
  if (context == nullptr) return !failed;
  const std::string required = requiredSize_->Evaluate(context);
  const std::string path = context->GetParameterValue(GetValidateParamName());
  if (path.empty()) return true;
  CLVResponse reply;
  const int sent = LumivaneFacade::GetFreeSpace(server, &reply, FolderOf(path), channel);
  const std::string free = sent == 0 && reply.IsSucceeded() ? reply.GetParam("FreeSpace") : std::string();
  if (free.empty()) {
    // Kept so: a server that cannot tell its free space does not hold the wizard up.
    GetLogManager().LogInfo("WizardServerFreeSpaceValidator::Validate>>no free space of '%s' from %s; the check passes",
                            FolderOf(path).c_str(), server.GetValueText().c_str());
    return true;
  }
  if (free.find("Failed") != std::string::npos) {
    message = free;
    return false;
  }
  if (StrToUInt64(required) <= StrToUInt64(free)) return true;
  message = ErrorMessageText(context);
  return false;
}
