#include "control_client/connection/sockets_storage.h"

#include <algorithm>
#include <cstring>

#include "control_client/command_transform.h"
#include "control_client/connection/connection_log.h"
#include "control_client/connection/custom_command_receiver.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/socket_profile.h"
#include "control_client/connection/trace_mask.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace {

// The time-out of the greeting, the first reply on a new connection.
constexpr int kGreetingTimeout = 1;
constexpr int kRawTimeout = 40;
constexpr int kOwedReplyWaitBeforeNoReply = 1;

std::string HostText(const HostID& server) {
  return server.GetIPAddress().IsEmpty() ? server.GetHostName() : server.GetIPAddressText();
}

// The server's control port, or 0 when its value is no TCP port: a value outside 1 to 65535 is
// never cut to 16 bits and so never reaches another port.
std::uint16_t ControlPort(const HostID& server) {
  const ZIZPortNumber port = server.GetPort();
  return port.IsInRange() ? port.GetPort() : 0;
}

}  // namespace

CLVSocketsStorage::CLVSocketsStorage(Profile profile)
    : CLVSocketsStorage(profile, DefaultConnectionLog(profile)) {}

CLVSocketsStorage::CLVSocketsStorage(Profile profile, ILogSink& log)
    : profile_(profile),
      socketProfile_(SocketProfile::For(profile)),
      log_(log),
      transform_(std::make_unique<CLVConnectTransformTo>(profile)) {}

CLVSocketsStorage::~CLVSocketsStorage() { CloseAll(); }

// A server's lane lives as long as the table: a thread that looked it up may still be waiting
// for its lock.
CLVSocketsStorage::ServerLane& CLVSocketsStorage::Lane(const std::string& key) {
  std::lock_guard<std::mutex> maps(mapsLock_);
  std::unique_ptr<ServerLane>& lane = lanes_[key];
  if (!lane) lane = std::make_unique<ServerLane>();
  return *lane;
}

std::unique_ptr<CLVSocket> CLVSocketsStorage::OpenSocket(const HostID& server,
                                                         std::uint16_t port,
                                                         bool serviceChannel,
                                                         std::string* greetingText) {
  if (port == 0) return nullptr;
  auto socket = serviceChannel ? std::make_unique<CLVSocket>(profile_, log_,
                                                             server.GetIPAddressText(), port,
                                                             server.GetKey())
                               : std::make_unique<CLVSocket>(profile_, log_);
  if (socket->Connect(HostText(server), port, server.GetKey()) != 0) return nullptr;
  // The greeting comes under the connection's initial time-out.
  socket->SetTimeout(kGreetingTimeout);
  if (socket->ReceiveText(*greetingText, CLVSocket::kModeWholeReply) <= 0) return nullptr;
  return socket;
}

int CLVSocketsStorage::Connect(const HostID& server, CLVResponse* response,
                               std::string* greeting) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  std::string text;
  auto socket = OpenSocket(server, ControlPort(server), false, &text);
  if (!socket) {
    if (response != nullptr) response->Reset();
    return 1;
  }
  if (response != nullptr) response->SetGreeting(text);
  if (greeting != nullptr) *greeting = text.size() > 3 ? text.substr(3) : "";
  std::lock_guard<std::mutex> maps(mapsLock_);
  mainConnections_.push_back(std::move(socket));
  return 0;
}

int CLVSocketsStorage::OpenChannel(const HostID& server, unsigned* channel,
                                   CLVResponse* response) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  *channel = 0;
  std::string text;
  auto socket = OpenSocket(server, ControlPort(server), false, &text);
  if (!socket) {
    if (response != nullptr) response->Reset();
    return 1;
  }
  if (response != nullptr) response->Parse(text, "");
  std::lock_guard<std::mutex> maps(mapsLock_);
  Channels& channels = channels_[server.GetKey()];
  // The count plus one, moved on past numbers still in use when channels closed out of order.
  unsigned number = static_cast<unsigned>(channels.size()) + 1;
  while (channels.count(number) != 0 || number == kServiceChannel) ++number;
  channels[number] = std::move(socket);
  *channel = number;
  return 0;
}

int CLVSocketsStorage::ConnectChannel(const HostID& server, std::uint16_t port,
                                      CLVResponse* response) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  if (response != nullptr) response->Reset();
  if (FindSocket(server.GetKey(), kServiceChannel) != nullptr) return 0;
  std::string text;
  auto socket = OpenSocket(server, port, true, &text);
  if (!socket) return 1;
  if (response != nullptr) response->SetGreeting(text);
  std::lock_guard<std::mutex> maps(mapsLock_);
  serviceChannels_[server.GetKey()] = std::move(socket);
  return 0;
}

CLVSocket* CLVSocketsStorage::FindSocket(const std::string& key, unsigned channel) {
  if (channel == kMainChannel) {
    for (const auto& socket : mainConnections_) {
      if (socket->GetKey() == key) return socket.get();
    }
    return nullptr;
  }
  if (channel == kServiceChannel) {
    const auto found = serviceChannels_.find(key);
    return found == serviceChannels_.end() ? nullptr : found->second.get();
  }
  const auto server = channels_.find(key);
  if (server == channels_.end()) return nullptr;
  const auto found = server->second.find(channel);
  return found == server->second.end() ? nullptr : found->second.get();
}

CLVSocket* CLVSocketsStorage::GetSocket(const std::string& key, unsigned channel) {
  std::lock_guard<std::recursive_mutex> hold(Lane(key).lock);
  std::lock_guard<std::mutex> maps(mapsLock_);
  return FindSocket(key, channel);
}

// The two queries read the maps under their own lock only: a connection goes from the maps
// under it, so they never wait for another thread's exchange (up to its time-out with a server
// that does not answer).
bool CLVSocketsStorage::HasConnection(const HostID& server) {
  std::lock_guard<std::mutex> maps(mapsLock_);
  return FindSocket(server.GetKey(), kMainChannel) != nullptr;
}

bool CLVSocketsStorage::IsConnected(const HostID& server) {
  std::lock_guard<std::mutex> maps(mapsLock_);
  const CLVSocket* socket = FindSocket(server.GetKey(), kMainChannel);
  return socket != nullptr && !socket->IsClosed();
}

int CLVSocketsStorage::RemoveSocket(const std::string& key, unsigned channel) {
  std::lock_guard<std::recursive_mutex> hold(Lane(key).lock);
  std::unique_ptr<CLVSocket> doomed;
  std::vector<std::unique_ptr<CLVSocket>> doomedMain;
  {
    std::lock_guard<std::mutex> maps(mapsLock_);
    if (channel == kMainChannel) {
      for (auto it = mainConnections_.begin(); it != mainConnections_.end();) {
        if ((*it)->GetKey() == key) {
          doomedMain.push_back(std::move(*it));
          it = mainConnections_.erase(it);
        } else {
          ++it;
        }
      }
    } else if (channel == kServiceChannel) {
      const auto found = serviceChannels_.find(key);
      if (found != serviceChannels_.end()) {
        doomed = std::move(found->second);
        serviceChannels_.erase(found);
      }
    } else if (const auto server = channels_.find(key); server != channels_.end()) {
      const auto found = server->second.find(channel);
      if (found != server->second.end()) {
        doomed = std::move(found->second);
        server->second.erase(found);
      }
    }
  }
  return 0;
}

// Server by server, each once its own exchange has ended: a command to one server never loses
// its connection under it.
void CLVSocketsStorage::CloseAll() {
  std::vector<std::string> keys;
  {
    std::lock_guard<std::mutex> maps(mapsLock_);
    for (const auto& [key, lane] : lanes_) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    std::lock_guard<std::recursive_mutex> hold(Lane(key).lock);
    RemoveSocket(key, kMainChannel);
    RemoveSocket(key, kServiceChannel);
    Channels doomed;
    std::lock_guard<std::mutex> maps(mapsLock_);
    if (const auto found = channels_.find(key); found != channels_.end()) {
      doomed = std::move(found->second);
      channels_.erase(found);
    }
  }
}

void CLVSocketsStorage::TraceSend(const HostID& server, const std::string& commandName,
                                  const std::string& command, const std::string& line) {
  if (!log_.IsTraceEnabled()) return;
  const char* form = profile_ == Profile::kConsole ? "Send to the host " : "Send to host ";
  log_.Info(form + server.GetValueText() + ":\r\n" +
            MaskCommandTrace(commandName, command, line));
}

void CLVSocketsStorage::TraceReply(const HostID& server, const std::string& commandName,
                                   const std::string& reply) {
  if (!log_.IsTraceEnabled()) return;
  const char* form =
      profile_ == Profile::kConsole ? "Response from the host " : "Response from host ";
  log_.Info(form + server.GetValueText() + ":\r\n" + MaskReplyTrace(commandName, reply));
}

int CLVSocketsStorage::SendCommand(const HostID& server, CLVResponse* response,
                                   const std::string& command, int timeout, unsigned channel,
                                   ICustomCommandReceiver* receiver, bool readReply) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  CLVSocket* socket = GetSocket(server.GetKey(), channel);
  if (socket == nullptr) return 1;
  // A cancel belongs to the command it interrupted, not to this one; one sent while no command
  // ran was meant for this one, which its caller was about to send.
  socket->BeginCommand();
  struct CommandEnd {
    CLVSocket* socket;
    ~CommandEnd() { socket->EndCommand(); }
  } ending{socket};
  socket->SetTimeout(timeout);

  std::string line;
  std::string name;
  int transformed = 0;
  std::string refusal;
  {
    std::lock_guard<std::mutex> transforming(transformLock_);
    transformed = transform_->Transform(command, line, name);
    refusal = transform_->GetRefusal();
  }
  if (transformed == CLVConnectTransformTo::kRefused ||
      transformed == CLVConnectTransformTo::kUnusedParameter) {
    return RefuseCommand(server, response, refusal);
  }
  if (transformed != CLVConnectTransformTo::kDone && name == "LoginSecure") {
    return LoginSecure(server, response, command);
  }
  // A text sent as it stands is one line: a second one would be a command whose reply the
  // connection's next command took for its own.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return RefuseCommand(server, response,
                         "the command text holds a line break or a NUL character");
  }
  // A send without a reply (the keep-alive) waits only briefly for one still owed: the previous
  // keep-alive, unanswered, keeps the connection as alive as a new one would.
  socket->SetTimeout(readReply || receiver != nullptr ? timeout : kOwedReplyWaitBeforeNoReply);
  if (!socket->DropOwedReplies()) return 1;
  socket->SetTimeout(timeout);
  line += "\r\n";
  TraceSend(server, name, command, line);
  if (socket->Send(line) != 0) return 1;

  if (receiver != nullptr) return StreamReply(server, socket, response, name, receiver);
  if (!readReply) {
    socket->OweReply();
    return 0;
  }
  std::string reply;
  if (socket->ReceiveText(reply, CLVSocket::kModeWholeReply) <= 0) {
    if (socket->last_receive_silent()) {
      socket->OweUnansweredReply();
    } else {
      socket->OweReply();
    }
    return 1;
  }
  TraceReply(server, name, reply);
  if (socket->last_reply_cut()) {
    // Read as it stands, a cut reply looks like a shorter complete one: a listing would lose its
    // tail unnoticed.
    if (response != nullptr) {
      response->SetResult(kReplyCutCode, true,
                          std::string("the reply is longer than the ")
                              .append(std::to_string(socketProfile_.longestReplyBytes - 1))
                              .append(" bytes the client reads and is not read"));
    }
    return 0;
  }
  if (response != nullptr) response->Parse(reply, name);
  return 0;
}

int CLVSocketsStorage::RefuseCommand(const HostID& server, CLVResponse* response,
                                     const std::string& reason) {
  log_.Error("Command for the host " + server.GetValueText() + " refused: " + reason);
  if (response != nullptr) response->SetRefused(reason);
  return kCommandRefused;
}

int CLVSocketsStorage::StreamReply(const HostID& server, CLVSocket* socket,
                                   CLVResponse* response, const std::string& commandName,
                                   ICustomCommandReceiver* receiver) {
  const bool console = profile_ == Profile::kConsole;
  // The server's own buffer, under its lane's lock: streams from two servers run side by side.
  std::vector<std::uint8_t>& buffer = Lane(server.GetKey()).streamBuffer;
  buffer.assign(socketProfile_.replyBufferBytes, 0);
  int length = static_cast<int>(buffer.size()) - 1;
  if (socket->Receive(buffer.data(), length, CLVSocket::kModeHeaderEnd) <= 0) {
    socket->OweReply();
    return 1;
  }
  std::string_view data(reinterpret_cast<const char*>(buffer.data()),
                        static_cast<std::size_t>(length));
  if (console) TraceReply(server, commandName, std::string(data));
  CLVResponse scratch(profile_);
  CLVResponse& reply = response != nullptr ? *response : scratch;
  // The first read may hold payload after the header's empty line: a binary payload read as
  // part of the reply document spoils it. An error reply carries no payload, and its
  // description follows an empty line of its own, so it is read whole.
  const std::size_t headerEnd = data.find("\r\n\r\n");
  reply.Parse(headerEnd == std::string_view::npos ? data : data.substr(0, headerEnd + 4), commandName);
  if (!reply.IsOK()) {
    reply.Parse(data, commandName);
    return 0;
  }
  // A header that fills the buffer without its end is refused: the rest of it would be taken
  // for the payload, or for the next command's reply.
  if (headerEnd == std::string_view::npos) {
    log_.Error(std::string("The reply header from the host ")
                   .append(server.GetValueText())
                   .append(" to '")
                   .append(commandName)
                   .append("' is larger than ")
                   .append(std::to_string(buffer.size() - 1))
                   .append(" bytes; the connection is closed"));
    socket->Disconnect();
    return 1;
  }

  const std::size_t payload = reply.ParseBuffer(data);
  if (!reply.IsOK()) return 0;
  receiver->OnReply(reply.GetXmlText());
  // A payload the receiver will not take cannot be skipped: the connection is out of step.
  if (!receiver->IsReady()) {
    socket->Disconnect();
    return 1;
  }
  if (payload < data.size()) {
    receiver->OnData(buffer.data() + payload, data.size() - payload);
  }
  while (!receiver->IsComplete()) {
    length = static_cast<int>(buffer.size()) - 1;
    if (socket->Receive(buffer.data(), length, CLVSocket::kModeSingleRead) <= 0) break;
    buffer[static_cast<std::size_t>(length)] = 0;
    receiver->OnData(buffer.data(), static_cast<std::size_t>(length));
  }
  if (receiver->IsComplete()) return 0;
  // The payload stopped short (the server went away or stalled): a part is no answer.
  receiver->Finish();
  return 1;
}

int CLVSocketsStorage::ReceiveRaw(const HostID& server, std::uint8_t* buffer, int* length,
                                  int timeout, unsigned channel) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  CLVSocket* socket = GetSocket(server.GetKey(), channel);
  if (socket == nullptr || buffer == nullptr) {
    *length = 0;
    return 1;
  }
  socket->SetTimeout(timeout);
  // The chunks of a log download are taken as they come: its last one need not end a reply.
  const int mode = CLVSocket::kModeWholeReply | CLVSocket::kModeKeepPart;
  return socket->Receive(buffer, *length, mode) > 0 ? 0 : 1;
}

int CLVSocketsStorage::ReceiveRaw(const HostID& server, std::uint8_t* buffer, int* length,
                                  unsigned channel) {
  return ReceiveRaw(server, buffer, length, kRawTimeout, channel);
}

void CLVSocketsStorage::AbortReceive(const HostID& server, unsigned channel) {
  // Not under the server's lane lock: the receive to cancel is holding it.
  std::lock_guard<std::mutex> maps(mapsLock_);
  if (CLVSocket* socket = FindSocket(server.GetKey(), channel)) socket->Abort();
}

void CLVSocketsStorage::WithdrawAbort(const HostID& server, unsigned channel) {
  std::lock_guard<std::mutex> maps(mapsLock_);
  if (CLVSocket* socket = FindSocket(server.GetKey(), channel)) socket->ClearAbort();
}

int CLVSocketsStorage::Close(const HostID& server, CLVSocket* socket, unsigned channel,
                             CLVResponse* response, const std::string& closeCommand,
                             bool trace) {
  if (trace) TraceSend(server, "", "", closeCommand);
  const bool sent = socket->DropOwedReplies() && socket->Send(closeCommand) == 0;
  if (sent) {
    std::string reply;
    if (socket->ReceiveText(reply, CLVSocket::kModeWholeReply) > 0) {
      if (trace) TraceReply(server, "", reply);
      if (response != nullptr) response->Parse(reply, "");
    } else if (response != nullptr) {
      response->Reset();
    }
  }
  RemoveSocket(server.GetKey(), channel);
  return sent ? 0 : 1;
}

int CLVSocketsStorage::Logoff(const HostID& server, unsigned channel, CLVResponse* response) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  CLVSocket* socket = GetSocket(server.GetKey(), channel);
  if (socket == nullptr || channel == kMainChannel || channel == kServiceChannel) return 1;
  return Close(server, socket, channel, response, "logoff\n", true);
}

int CLVSocketsStorage::Disconnect(const HostID& server, CLVResponse* response,
                                  bool sendLogoff) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  if (response != nullptr) response->Reset();
  CLVSocket* socket = GetSocket(server.GetKey(), kMainChannel);
  if (socket == nullptr) return 1;
  if (sendLogoff) {
    Close(server, socket, kMainChannel, response, "logoff\n", true);
  } else {
    RemoveSocket(server.GetKey(), kMainChannel);
  }
  return 0;
}

int CLVSocketsStorage::Exit(const HostID& server, CLVResponse* response) {
  std::lock_guard<std::recursive_mutex> hold(Lane(server.GetKey()).lock);
  CLVSocket* socket = GetSocket(server.GetKey(), kServiceChannel);
  if (socket == nullptr) return 0;
  if (response != nullptr) response->Reset();
  Close(server, socket, kServiceChannel, response, "exit\r\n", false);
  return 0;
}
