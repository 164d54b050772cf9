#pragma once

// A mirrored device without partners made on a logged-in node whose mirror plug-in is loaded, as
// console tests need one to look at or to send requests to: its image, its header and the device
// on a new target, through protocol lines on the facade's main connection. Header-only.

#include <gtest/gtest.h>

#include <string>

#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "foundation/values/host_id/host_id.h"

namespace console_testing {

// One protocol line on the facade's main connection to `host`, and the reply's text (empty
// when nothing came back).
inline std::string SendLine(const HostID& host, const std::string& line) {
  CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host.GetKey(), 0);
  std::string reply;
  if (socket == nullptr || socket->Send(line + "\r\n") != 0) return reply;
  socket->ReceiveText(reply, CLVSocket::kModeWholeReply);
  return reply;
}

// The device `name` (4 MiB) on the target `target`, which the addition makes; its partner list names an unreachable
// partner on the node's own iSCSI port, so it stays unsynchronised.
inline ::testing::AssertionResult AddMirroredDevice(const HostID& host, const std::string& name,
                                                    const std::string& target, int iscsiPort) {
  const std::string image = "images\\" + name + ".img";
  std::string reply = SendLine(host, "control Duplane -CreateImage:\"" + image + "\" -Size:\"4\"");
  if (reply.find("CreateImage=Completed") == std::string::npos) return ::testing::AssertionFailure() << reply;
  reply = SendLine(host, "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + image + "\" -file:\"C:\\" + image +
                             "\" -size:\"4\" -name:\"" + name +
                             "\" -PartnerTargetName:\"#p0=iqn.local\" -Priority:\"#p0=1\" -PartnerIP:\"#p0=127.0.0.1:sync:" +
                             std::to_string(iscsiPort) +
                             ":1\" -AuthChapType:\"#p0=None\" -AuthChapLogin:\"#p0=\" -AuthChapPassword:\"#p0=\""
                             " -AuthMChapName:\"#p0=\" -AuthMChapSecret:\"#p0=\"");
  if (reply.find("CreateHeader=Completed") == std::string::npos) return ::testing::AssertionFailure() << reply;
  reply = SendLine(host, "add " + name + " " + target + " -module:\"Du Plane\" -file:\"" + image + "\"");
  if (reply.rfind("200", 0) != 0) return ::testing::AssertionFailure() << reply;
  return ::testing::AssertionSuccess();
}

}  // namespace console_testing
