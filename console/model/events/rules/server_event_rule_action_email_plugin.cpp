/*
 * Keeps the settings of a rule action that sends mail, and converts them between the server's rule
 * element, named properties and command parameters. TextSetting maps a property name to its member
 * for both reading and writing; the port and the login switch are handled before it because they
 * are not text. Load also records the listed password and unknown settings, which AddCommandParams
 * later uses to decide what to send.
 */
#include "console/model/events/rules/server_event_rule_action_email_plugin.h"

#include "control_client/command_builder.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The names as the server spells them, "recepient" included.
constexpr char kRecipient[] = "recepient";
constexpr char kSender[] = "mailFrom";
constexpr char kSubject[] = "subj";
constexpr char kHost[] = "smtpHost";
constexpr char kPort[] = "smtpPort";
constexpr char kLogin[] = "smtpLogin";
constexpr char kPassword[] = "smtpPassword";
// The yes/no setting over the login: the console's own, never sent (a login is its presence).
constexpr char kUseLogin[] = "smtpUseLogin";
// The fields of a listed rule that are the rule's and not its action's.
constexpr const char* kRuleFields[] = {"cookie", "type", "maskCode", "maskSeverity"};

SharedPtr<ServerEventRuleActionPropertyDescriptor> MailProperty(
    const char* name, const char* captionKey, ServerEventRuleActionPropertyType kind) {
  return SharedPtr<ServerEventRuleActionPropertyDescriptor>(
      new ServerEventRuleActionPropertyDescriptor(name, captionKey, true, kind));
}

SharedPtr<ServerEventRuleActionPropertyDescriptor> LoginProperty() {
  SharedPtr<ServerEventRuleActionPropertyDescriptor> useLogin =
      MailProperty(kUseLogin, "IDS_EVENT_RULE_EMAIL_PROP_USE_LOGIN", kPropertyKindYesNo);
  // The login name and password hang under the yes/no setting as children, so the top-level list
  // has six entries and not eight.
  useLogin->GetChildren()->push_back(MailProperty(kLogin, "IDS_EVENT_RULE_EMAIL_PROP_LOGIN", kPropertyKindText));
  useLogin->GetChildren()->push_back(
      MailProperty(kPassword, "IDS_EVENT_RULE_EMAIL_PROP_PASSWORD", kPropertyKindSecret));
  return useLogin;
}

// Tells Load which leftover names to drop. The settings with members are already taken by then, so
// in practice this catches the login switch and the rule's own fields.
bool IsKnownName(const std::string& name) {
  for (const char* known : {kRecipient, kSender, kSubject, kHost, kPort, kLogin, kPassword, kUseLogin}) {
    if (EqualsIgnoringCase(name, known)) return true;
  }
  // If these were kept as other settings, AddCommandParams would send the rule's cookie and masks
  // again as if they belonged to the action.
  for (const char* field : kRuleFields) {
    if (EqualsIgnoringCase(name, field)) return true;
  }
  return false;
}

}  // namespace

const ServerEventRuleActionPropertyDescriptors&
ServerEventRuleActionEMAILPlugin::ListPropertyDescriptors() {
  static const ServerEventRuleActionPropertyDescriptors descriptors = {
      MailProperty(kRecipient, "IDS_EVENT_RULE_EMAIL_PROP_SEND_TO", kPropertyKindMailAddress),
      MailProperty(kSender, "IDS_EVENT_RULE_EMAIL_PROP_SEND_FROM", kPropertyKindMailAddress),
      MailProperty(kSubject, "IDS_EVENT_RULE_EMAIL_PROP_SEND_SUBJECT", kPropertyKindSubject),
      MailProperty(kHost, "IDS_EVENT_RULE_EMAIL_PROP_SERVER_NAME", kPropertyKindSmtpHost),
      MailProperty(kPort, "IDS_EVENT_RULE_EMAIL_PROP_SERVER_PORT", kPropertyKindPort), LoginProperty()};
  return descriptors;
}

ServerEventRuleActionEMAILPlugin::ServerEventRuleActionEMAILPlugin()
    : port_(25), subject_("Event notification") {}

bool ServerEventRuleActionEMAILPlugin::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  // Clearing first means that a setting missing from the element ends up empty, and that the
  // constructor's default subject does not pass for a listed one.
  for (std::string* setting : {&host_, &recipient_, &sender_, &subject_, &login_, &password_}) setting->clear();
  otherSettings_.clear();
  // The service keeps a setting under the spelling a client gave and takes it in any case, so
  // each is read so too: a password listed as "SMTPPASSWORD" is still the rule's.
  const xml::XmlNodeList children = element.GetChildren("*");
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    const std::string name = child.GetName();
    if (EqualsIgnoringCase(name, kPort)) {
      int32_t port = 0;
      child.GetTextInt(port);
      port_.SetValue(port);
    } else if (std::string* setting = TextSetting(name)) {
      *setting = child.GetText();
    } else if (!IsKnownName(name)) {
      otherSettings_.emplace_back(name, child.GetText());
    }
  }
  // The switch is derived from the login name, since the server is never sent one: a rule listed
  // with a login loads as "True", one without as "False".
  useLogin_ = !login_.empty();
  // Taken after the loop, so it holds the listed password wherever that child stood.
  // KeepsListedPassword compares against it later.
  listedPassword_ = password_;
  return true;
}

void ServerEventRuleActionEMAILPlugin::GetPropertyNames(std::vector<std::string>& names) const {
  // The login name and password are left out because they are reached as children of the login
  // switch.
  names.assign({kRecipient, kSender, kSubject, kHost, kPort, kUseLogin});
}

SharedPtr<ServerEventRuleActionPropertyDescriptor>
ServerEventRuleActionEMAILPlugin::GetPropertyDescriptor(const std::string& name) const {
  return FindPropertyIgnoringCase(ListPropertyDescriptors(), name);
}

// Returns a pointer into this object, valid only as long as the object is. The non-const overload
// writes through it, so a name added here becomes both readable and settable.
const std::string* ServerEventRuleActionEMAILPlugin::TextSetting(const std::string& name) const {
  if (EqualsIgnoringCase(name, kHost)) return &host_;
  if (EqualsIgnoringCase(name, kRecipient)) return &recipient_;
  if (EqualsIgnoringCase(name, kSender)) return &sender_;
  if (EqualsIgnoringCase(name, kSubject)) return &subject_;
  if (EqualsIgnoringCase(name, kLogin)) return &login_;
  if (EqualsIgnoringCase(name, kPassword)) return &password_;
  return nullptr;
}

std::string ServerEventRuleActionEMAILPlugin::GetPropertyValue(const std::string& name) const {
  if (EqualsIgnoringCase(name, kPort)) return std::to_string(port_.GetPort());
  if (EqualsIgnoringCase(name, kUseLogin)) return useLogin_ ? "True" : "False";
  const std::string* setting = TextSetting(name);
  return setting != nullptr ? *setting : std::string();
}

void ServerEventRuleActionEMAILPlugin::SetPropertyValue(const std::string& name,
                                                        const std::string& value) {
  if (EqualsIgnoringCase(name, kPort)) {
    port_.SetFromText(value);
  } else if (EqualsIgnoringCase(name, kUseLogin)) {
    // Only "True", in any case, switches the login on; other text, empty included, switches it
    // off. The login name and password stay stored, so switching it on again brings them back.
    useLogin_ = EqualsIgnoringCase(value, "True");
  } else if (std::string* setting = TextSetting(name)) {
    *setting = value;
  }
}

bool ServerEventRuleActionEMAILPlugin::IsValid() const {
  // The sender, subject and login may be empty; only the server, a non-zero port and a recipient
  // are required.
  return !host_.empty() && port_.GetPort() != 0 && !recipient_.empty();
}

void ServerEventRuleActionEMAILPlugin::GetDescriptionMarkup(
    std::string& markup, const ILanguageDataProvider* phrases, bool detailed) const {
  markup.clear();
  if (!detailed) return;
  // The lookup result is used without a null check, so the names given to this helper must be in
  // ListPropertyDescriptors, as the five below are.
  const auto caption = [phrases](const char* name) {
    return Translate(phrases, FindPropertyIgnoringCase(ListPropertyDescriptors(), name)->GetCaption());
  };
  // The login and password are not part of the description.
  markup = "<StackPanel VerticalAlignment='Center' Orientation='Horizontal'>"
           "<TextBlock Margin = '6, 6, 0, 0'>" +
           BoldPair(caption(kHost), host_) + "  " +
           BoldPair(caption(kPort), std::to_string(port_.GetPort())) + "<LineBreak/>" +
           BoldPair(caption(kSender), sender_) + "<LineBreak/>" +
           BoldPair(caption(kRecipient), recipient_) + "<LineBreak/>" +
           BoldPair(caption(kSubject), subject_) + "<LineBreak/>" +
           "</TextBlock></StackPanel>";
}

void ServerEventRuleActionEMAILPlugin::AddCommandParams(LVCommandBuilder& command) const {
  command.AddParam(kHost, host_);
  command.AddParam(kPort, std::to_string(port_.GetPort()));
  command.AddParam(kRecipient, recipient_);
  command.AddParam(kSender, sender_);
  command.AddParam(kSubject, subject_);
  // With the switch off, a stored login is left out of the command, and an empty login name also
  // holds back the password.
  if (useLogin_ && !login_.empty()) {
    command.AddParam(kLogin, login_);
    // If the server listed "****" and the text is still "****", only the login goes out, as those
    // stars are not the real password. After a change to "abc", "abc" is sent.
    if (!KeepsListedPassword() && !password_.empty()) command.AddParam(kPassword, password_);
  }
  // Sent under the names and with the text they were listed with, so changing a rule in the
  // console does not lose them.
  for (const auto& [name, value] : otherSettings_) command.AddParam(name, value);
}

bool ServerEventRuleActionEMAILPlugin::KeepsListedPassword() const {
  // The comparison is by text alone, so a password changed and then put back to the listed stars
  // counts as unchanged. A rule that was never loaded has an empty listedPassword_ and gives
  // false.
  return useLogin_ && !login_.empty() && !listedPassword_.empty() && password_ == listedPassword_;
}
