/*
 * Carries one configuration change from its creation through sending to its effect on the
 * document. Each step leaves its outcome in a shared status, which ProcessResult judges first and
 * the reply second. An edit works on a detached copy until the server accepts it, whereas a
 * created element is already in the document and has to be removed again if the command does not
 * succeed.
 */
#include "console/dialogs/network_boot/dhcp_command.h"

#include "console/dialogs/network_boot/address_text.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"

namespace {

// An error box over the main window with a caption of the console's language.
void ShowCommandError(const char* captionKey, const std::string& text) {
  GetNotificationManager().ShowError(GetLocalizationManager().GetText(captionKey), text, nullptr);
}

}  // namespace

// During destruction the call runs this class's Reset, not an override in a derived class.
CDhcpCommand::~CDhcpCommand() { Reset(); }

os::ErrorCode CDhcpCommand::Init(DhcpCommandKind kind, const char* name, DhcpConfiguration* owner,
                                 const xml::XmlElement& element) {
  if (name == nullptr || owner == nullptr) return status_ = os::kErrorInvalidParameter;
  SharedPtr<CLVResponse> reply(new CLVResponse);
  xml::XmlElement copy;
  if (kind == DhcpCommandKind::kEdit) {
    try {
      copy = element.Clone(false);
    } catch (const xml::XmlError&) {
      copy = {};
    }
    if (!copy.IsValid()) return status_ = os::kErrorOutOfMemory;
  }
  // The reply and the copy are made before this point, so a failure above leaves the previous
  // command's element, name and owner in place and changes only the status.
  Reset();
  kind_ = kind;
  element_ = element;
  // Only the pointers to the name and the owner are kept, so both must outlive their use by this
  // command.
  name_ = name;
  owner_ = owner;
  reply_ = reply;
  status_ = os::kErrorSuccess;
  editCopy_ = copy;
  return status_;
}

// Execute sends this element too, so for an edit the server receives the changed copy while the
// document still holds the old values.
xml::XmlElement CDhcpCommand::GetElement() const { return kind_ == DhcpCommandKind::kEdit ? editCopy_ : element_; }

bool CDhcpCommand::IsValid() const {
  if (name_ == nullptr || owner_ == nullptr || reply_.Get() == nullptr) return false;
  switch (kind_) {
    case DhcpCommandKind::kCreate:
      return element_.IsValid();
    case DhcpCommandKind::kEdit:
      return element_.IsValid() && editCopy_.IsValid();
    // The other kinds pass without an element check; the name, owner and reply are enough.
    default:
      return true;
  }
}

// A send that failed leaves the emptied reply, which reads as OK: the status tells it apart.
bool CDhcpCommand::IsSucceeded() const {
  return reply_.Get() != nullptr && executions_ > 0 && status_ == os::kErrorSuccess && reply_->IsOK();
}

os::ErrorCode CDhcpCommand::Reset() {
  // An invalid command is left as it is, with nothing removed from the document.
  if (!IsValid()) return os::kErrorSuccess;
  // Must run before the fields are cleared, since IsSucceeded reads the reply and the removal
  // needs the element.
  if (kind_ == DhcpCommandKind::kCreate && !IsSucceeded()) {
    try {
      element_.RemoveFromParent();
    } catch (const xml::XmlError&) {
      // Already out of the document: nothing to take back.
    }
  }
  name_ = nullptr;
  owner_ = nullptr;
  reply_ = SharedPtr<CLVResponse>();
  element_ = {};
  editCopy_ = {};
  params_.clear();
  return os::kErrorSuccess;
}

os::ErrorCode CDhcpCommand::Prepare() {
  if (!IsValid()) return status_ = os::kErrorInvalidState;
  // Empties the reply so that an earlier answer cannot be taken for the result of the next send.
  reply_->Reset();
  return status_ = os::kErrorSuccess;
}

os::ErrorCode CDhcpCommand::Execute() {
  // Built ahead of the validity check, hence the substitute for a null name.
  LVCommandBuilder builder(name_ != nullptr ? name_ : "");
  if (!IsValid()) return status_ = os::kErrorInvalidState;
  ++executions_;
  for (const auto& [name, value] : params_) builder.AddParam(name, value);
  // Success here means only that an answer arrived; whether the server accepted the change is in
  // the reply.
  return status_ = owner_->SendCommand(builder, *reply_, GetElement());
}

os::ErrorCode CDhcpCommand::ProcessResult() {
  if (status_ != os::kErrorSuccess) {
    std::string text;
    if (LoadSystemErrorText(status_, text)) ShowCommandError("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_COMMAND_EXEC_ERROR", text);
    return status_;
  }
  // The outcome of the document update becomes the status, so a failed update also makes
  // IsSucceeded false.
  if (reply_.Get() != nullptr && reply_->IsOK()) return status_ = ApplyToDocument();
  std::string text = reply_.Get() != nullptr ? DhcpReplyContext(*reply_) : std::string();
  // A refusal without any text of its own falls back to a general system message.
  if (!text.empty() || LoadSystemErrorText(os::kErrorUnidentifiedError, text)) {
    ShowCommandError("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_COMMAND_EXEC_FAILED", text);
  }
  return status_ = reply_.Get() != nullptr ? static_cast<os::ErrorCode>(reply_->GetCode()) : os::kErrorInvalidState;
}

os::ErrorCode CDhcpCommand::ApplyToDocument() {
  try {
    if (kind_ == DhcpCommandKind::kEdit) {
      // Cleared first so that an attribute dropped from the copy disappears from the document as
      // well. A created element needs no step here because it is already in place.
      element_.RemoveAttributes();
      for (const auto& [name, value] : editCopy_.GetAttributes()) element_.SetAttribute(name, value);
    } else if (kind_ == DhcpCommandKind::kRemove) {
      element_.RemoveFromParent();
    }
  } catch (const xml::XmlError&) {
    return os::kErrorInvalidData;
  }
  return os::kErrorSuccess;
}
