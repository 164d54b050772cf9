/*
 * Drives the control client inside the test process: Login sets the client up once and logs in,
 * then the line methods send raw text over the socket the facade's storage holds for a host. Line
 * goes to the host of the latest Login; LineTo names another, which needs a logged-in connection
 * already.
 */
#include "tests/support/control_line/control_line_session.h"

#include "control_client/command_transform.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/com/runtime.h"

namespace test_support {

ControlLineSession::~ControlLineSession() {
  if (!started_) return;
  LumivaneFacade::Shutdown();
  CoUninitialize();
}

bool ControlLineSession::Login(uint16_t port, const std::string& password, std::string* error) {
  return Login("127.0.0.1", port, password, error);
}

bool ControlLineSession::Login(const std::string& address, uint16_t port, const std::string& password,
                               std::string* error) {
  if (!started_) {
    CoInitialize(nullptr);
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kAutomation);
    // Stays set when the login below fails, so a retry skips the set-up and the destructor still
    // undoes it.
    started_ = true;
  }
  host_ = HostID(address, std::to_string(port));
  CLVResponse reply(Profile::kAutomation);
  if (LumivaneFacade::Login(host_, &reply, "root", password) != 0 || !reply.IsOK()) {
    *error = "cannot log in to " + address + ":" + std::to_string(port) + ": " + reply.GetDescription();
    return false;
  }
  return true;
}

std::string ControlLineSession::Line(const std::string& line) { return LineOn(host_, line); }

std::string ControlLineSession::LineTo(const std::string& address, uint16_t port, const std::string& line) {
  return LineOn(HostID(address, std::to_string(port)), line);
}

// Failures come back as text in place of the reply, so a caller tells them apart only by their
// wording. The line is passed without its line end, which is added here.
std::string ControlLineSession::LineOn(const HostID& host, const std::string& line) {
  CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host.GetKey(), 0);
  if (socket == nullptr) return "no logged-in connection for '" + line + "'";
  std::string reply;
  if (socket->Send(line + "\r\n") != 0) return "cannot send '" + line + "'";
  if (socket->ReceiveText(reply, CLVSocket::kModeWholeReply) <= 0) return "no reply to '" + line + "'";
  return reply;
}

}  // namespace test_support
