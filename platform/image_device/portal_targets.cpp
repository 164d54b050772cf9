/*
 * Answers a request for an iSCSI portal's targets with one short discovery session. PortalTargets
 * checks the address and port, logs in under a fresh ISID, asks for the targets and closes the
 * connection before it builds the answer. Failures come back as a "Query" pair with the reason;
 * those of the connection or the discovery are also logged with their error code. The work runs on
 * the calling thread, which waits for the portal.
 */
#include "platform/image_device/portal_targets.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_device/module.h"
#include "platform/iscsi/common/connection.h"
#include "platform/iscsi/common/login_settings.h"
#include "platform/os/crypto.h"
#include "platform/os/host.h"
#include "platform/os/naming_authority.h"
#include "platform/storage_service/plugin_api/log_writer.h"

namespace image_device {
namespace {

constexpr char kResultKey[] = "Query";

// Accepts plain decimal digits filling the whole text: "3260" passes, while "3260x", " 3260", "0"
// and "70000" are refused. The port is left untouched on false.
bool ParsePort(const char* text, uint16_t* port) {
  if (text == nullptr || *text == '\0') return false;
  const std::string_view view(text);
  unsigned value = 0;
  auto [end, result] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (result != std::errc() || end != view.data() + view.size() || value < 1 || value > 65535) {
    return false;
  }
  *port = static_cast<uint16_t>(value);
  return true;
}

ssc::Pairs Failed(const std::string& reason) { return {{kResultKey, "Failed: " + reason}}; }

// Each discovery is a session of its own: two at once under one initiator name and ISID would be
// one I_T nexus, and the portal would end the first when the second logs in. The qualifier counts
// the discoveries of this module; the random part tells this module's from those of another
// process or another load of it.
initiator::Isid NextDiscoveryIsid() {
  static const uint32_t random = [] {
    uint32_t bytes = 0;
    os::RandomBytes(&bytes, sizeof bytes);
    // Keeps 24 bits, so the random part lies between 0 and 0xFFFFFF. It is drawn once, on the
    // first discovery.
    return bytes & 0xFFFFFF;
  }();
  static std::atomic<uint16_t> qualifier{0};
  // fetch_add gives concurrent calls different qualifiers: 0, 1, 2 and so on. After 65535 the
  // count starts again at 0.
  return {random, qualifier.fetch_add(1)};
}

}  // namespace

ssc::Pairs PortalTargets(const ssc::NameValuePair* pairs, uint32_t count) {
  const char* address = ssc::FindValue(pairs, count, "TargetAdress");
  if (address == nullptr || *address == '\0') return Failed("no portal address given.");
  uint16_t port = 0;
  if (!ParsePort(ssc::FindValue(pairs, count, "port"), &port)) {
    return Failed("the portal's port is not a number from 1 to 65535.");
  }
  initiator::LoginSettings settings;
  settings.kind = initiator::SessionKind::kDiscovery;
  settings.initiator_name = std::string(os::kIqnNamingAuthority).append(":discovery.").append(os::HostName());
  settings.portal_address = address;
  settings.portal_port = port;
  settings.login_timeout_ms = kPortalLoginLimitMs;
  settings.isid = NextDiscoveryIsid();
  const std::string portal = std::string(address).append(":").append(std::to_string(port));
  std::unique_ptr<initiator::Connection> connection;
  // Open receives this to explain a failed login; a failed Discover sets its own text below.
  std::string reason;
  os::ErrorCode result = initiator::Connection::Open(settings, &connection, &reason);
  std::vector<initiator::DiscoveredTarget> targets;
  if (result == os::kErrorSuccess) {
    result = connection->Discover(kPortalDiscoveryLimitMs, &targets);
    if (result != os::kErrorSuccess) {
      reason = result == os::kErrorTimeout ? "SendTargets got no answer"
                                           : "its SendTargets answer could not be read";
    }
    // Reached whether or not Discover succeeded, since the connection is open in both cases. The
    // result of the discovery stays the one reported.
    connection->Close(kPortalDiscoveryLimitMs);
  }
  // Targets collected before a failure are dropped, so the caller does not mistake part of a list
  // for the whole.
  if (result != os::kErrorSuccess) {
    Module().Log(ssc::kLogAlways, "cannot list the targets of the portal %s: %s (error %u)",
                 portal.c_str(), reason.c_str(), static_cast<unsigned>(result));
    return Failed("cannot list the targets of the portal " + portal + ": " + reason + ".");
  }
  ssc::Pairs answer = {{kResultKey, "Completed"}};
  // The key repeats for each target, so the answer must be read in sequence, not by looking up one
  // name. A portal without targets gives "Completed" alone.
  for (const initiator::DiscoveredTarget& target : targets) answer.emplace_back("TargetName", target.name);
  return answer;
}

}  // namespace image_device
