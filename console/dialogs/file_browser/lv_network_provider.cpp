/*
 * Connects to a server, sends one fixed request and turns the XML reply into nodes. Connect either
 * logs in on a newly opened channel or, without login data, relies on the console's existing
 * connection. Browse then runs SendRequest and ParseReply in turn, while lastError_ carries the
 * reason of the latest failure. The own channel serves the login only; requests go over the main
 * channel.
 */
#include "console/dialogs/file_browser/lv_network_provider.h"

#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "foundation/xml/xml_error.h"

namespace {

constexpr int kRequestSeconds = 30;
constexpr unsigned kMainChannel = 0;

// Appends a node for each named `item` under the child `list` of `root`, and nothing when that
// child is absent. One list element is read per call, so of two "hosts" elements only the first
// counts.
template <class Node>
void ReadList(const xml::XmlElement& root, const char* list, const char* item, IFBDataProvider::Nodes& nodes) {
  const xml::XmlElement found = root.GetChild(list);
  if (!found.IsValid()) return;
  const xml::XmlNodeList items = found.GetChildren(item);
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* loaded = new Node;
    // The shared pointer owns the node before Load runs, so an XmlError thrown while loading does
    // not leak it. The raw pointer is needed because IFBFileSystem has no Load.
    SharedPtr<IFBFileSystem> node(loaded);
    loaded->Load(items.GetItem(i));
    if (!node->GetName().empty()) nodes.push_back(node);
  }
}

}  // namespace

LVNetworkProvider::LVNetworkProvider(const HostID& server, SharedPtr<LoginCredentials> login)
    : server_(server), login_(std::move(login)),
      waitText_(GetLocalizationManager().GetText("IDS_MSG_BROWSING_SERVER")) {}

// Covers a provider destroyed while still logged in; after a Disconnect this does nothing.
LVNetworkProvider::~LVNetworkProvider() { LogOffOwnChannel(); }

int LVNetworkProvider::Connect() {
  lastError_ = -1;
  // Connecting again first gives up the earlier channel. It also sets notConnected_ back to 1, so
  // a failure further down leaves the provider disconnected.
  if (notConnected_ == 0) Disconnect();
  if (login_.Get() == nullptr) {
    if (server_.IsEmpty()) {
      lastError_ = kNothingToUse;
      return 1;
    }
    notConnected_ = 0;  // the console's own connection to the server serves it
    return 0;
  }
  CLVResponse opened;
  unsigned channel = 0;
  if (LumivaneFacade::OpenChannel(server_, &opened, &channel) != 0 || !opened.IsOK()) {
    lastError_ = kChannelFailed;
    return 1;
  }
  // Stored before the login is tried, because LogOffOwnChannel works on this member: a refused
  // login could not close the new channel otherwise.
  ownChannel_ = channel;
  const LoginCredentials& login = *login_;
  CLVResponse reply;
  const int result =
      login.useChap
          ? LumivaneFacade::LoginChap(server_, &reply, login.chapLocalName, login.chapLocalSecret,
                                      login.chapPeerName, login.chapPeerSecret, login.secureChannel, channel)
          : LumivaneFacade::Login(server_, &reply, login.login, login.password, channel);
  if (result != 0 || !reply.IsOK()) {
    LogOffOwnChannel();
    lastError_ = kLoginFailed;
    return 1;
  }
  notConnected_ = 0;
  return 0;
}

void LVNetworkProvider::Disconnect() {
  notConnected_ = 1;
  LogOffOwnChannel();
}

void LVNetworkProvider::LogOffOwnChannel() {
  if (ownChannel_ == 0) return;
  CLVResponse reply;
  LumivaneFacade::Logoff(server_, &reply, ownChannel_);
  // Zero marks that no channel is held, so a Disconnect followed by the destructor sends one
  // Logoff, not two. The result of the Logoff is not looked at.
  ownChannel_ = 0;
}

int LVNetworkProvider::Browse(const SharedPtr<IFBFileSystem>& parent, const SharedPtr<Nodes>& list) {
  lastError_ = -1;
  if (list.Get() == nullptr) {
    lastError_ = kNothingToUse;
    return 1;
  }
  list->clear();
  if (parent.Get() != nullptr) return 0;  // only the top has children the server names
  std::string body;
  if (SendRequest(&body) != 0) return 1;
  // ParseReply reports nothing back, so a body without readable lists still makes Browse return 0,
  // with an empty list.
  ParseReply(body, *list);
  return 0;
}

int LVNetworkProvider::SendRequest(std::string* body) {
  lastError_ = -1;
  // Without a line of the transform table the connection would send the document itself as
  // its line, which no service reads: such a request fails here, and the connection, which
  // has not failed, stays.
  CLVConnectTransformTo transform(Profile::kConsole);
  std::string line;
  std::string name;
  // Only the result matters here: the line and name produced are dropped, and the wait below is
  // given the request document itself.
  if (transform.Transform(RequestText(), line, name) != CLVConnectTransformTo::kDone) {
    lastError_ = kSendFailed;
    return 1;
  }
  CLVResponse reply;
  CWaitForCompletion2 wait(kRequestSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server_, &reply,
                           RequestText(), waitText_, "", true, kMainChannel);
  wait.DoModal();
  if (wait.GetResult() != 0) {
    LumivaneFacade::RemoveConnection(server_, kMainChannel);
    lastError_ = kSendFailed;
    return 1;
  }
  // The exchange itself worked, so unlike the failure above this one keeps the main connection.
  if (reply.GetCode() != 200) {
    lastError_ = kRefused;
    return 1;
  }
  *body = reply.GetXmlText();
  return 0;
}

std::string LVNetworkProvider::RequestText() {
  return std::string("<cmd name = \"browseHosts\">").append(36, ' ').append("<param>getloglist</param>")
      .append(34, ' ').append("</cmd>");
}

void LVNetworkProvider::ParseReply(std::string_view xmlBody, Nodes& list) {
  list.clear();
  try {
    xml::XmlDocument document;
    document.Create();
    if (!document.LoadXml(xmlBody)) return;
    const xml::XmlElement root = document.GetRoot();
    if (!root.IsValid() || root.GetName() != "response") return;
    // The order of these calls sets the order of the nodes, whatever the order in the document:
    // computers, then share folders, then folders.
    ReadList<FBComputer>(root, "hosts", "host", list);
    ReadList<FBShareFolder>(root, "shares", "share", list);
    ReadList<FBFolder>(root, "dirs", "dir", list);
  } catch (const xml::XmlError&) {
    // A document the XML layer cannot walk keeps what was read before.
  }
}
