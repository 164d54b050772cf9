/*
 * Answers control requests about the network interfaces of this node and its partners, and probes
 * interfaces that a caller lists. The two interface requests gather records into an
 * InterfaceInformation, work out the size needed, and write name/value pairs through an
 * AnswerCursor only when the buffer is large enough; otherwise the size goes back in `*length`.
 * The autoconf request parses its text into records, checks the buffer, then tries to connect to
 * each. No state is kept between requests.
 */
#include "mirror_plugin/control/interface_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mirror_plugin/control/control_requests.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/clock.h"
#include "platform/os/net.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

// The most WriteNode adds for one node: at level 3 it writes 5 + 4 + 2 pairs. A pair added there
// must be counted here, since the answer's slots are reserved from this number.
constexpr uint32_t kPairsPerNode = 11;

using Bytes4 = std::array<uint8_t, 4>;

// The address the four bytes hold, in the network order the os layer takes.
os::Ipv4Address Ipv4Of(const Bytes4& bytes) {
  os::Ipv4Address address = 0;
  std::memcpy(&address, bytes.data(), sizeof address);
  return address;
}

std::string Addresses(const std::vector<InterfaceRecord>& list, Bytes4 InterfaceRecord::*field) {
  std::string text;
  for (const InterfaceRecord& r : list) {
    text += os::FormatIpv4(Ipv4Of(r.*field)) + ";";
  }
  return text;
}

template <typename Field>
std::string Numbers(const std::vector<InterfaceRecord>& list, Field field) {
  std::string text;
  for (const InterfaceRecord& r : list) text += std::to_string(field(r)) + ";";
  return text;
}

// The pairs of one node by its level; `suffix` is the partner's number ("%u"), or none.
bool WriteNode(AnswerCursor& cursor, const NodeInterfaces& node, bool partner, uint32_t number) {
  const std::string prefix = partner ? "PartnerNode" : "CurrentNode";
  const char* end = partner ? "%u" : "";
  // The built name is itself a format: "PartnerNode" + "DNSs" + "%u" with number 2 becomes
  // "PartnerNodeDNSs2". The value goes through "%s", so a percent sign in a host name stays plain
  // text.
  auto add = [&](const char* what, const std::string& value) {
    const std::string name = prefix + what + end;
    return AddAnswerPair(cursor, name.c_str(), number, "%s", value.c_str());
  };
  const auto& list = node.interfaces;
  bool ok = true;
  // Levels are cumulative: 1 writes two pairs, 2 writes six, 3 writes all eleven. Any other level
  // writes none and still counts as success. After the first pair that fails, `ok` keeps the rest
  // from being tried.
  if (node.level == 3) {
    ok = ok && add("DNSs", Addresses(list, &InterfaceRecord::dns));
    ok = ok && add("DHCPs", Addresses(list, &InterfaceRecord::dhcp));
    ok = ok && add("Gates", Addresses(list, &InterfaceRecord::gateway));
    ok = ok && add("Domains", Numbers(list, [](const InterfaceRecord& r) { return r.flag ? 1 : 0; }));
    ok = ok && add("Mtus", Numbers(list, [](const InterfaceRecord& r) { return r.mtu; }));
  }
  if (node.level == 2 || node.level == 3) {
    ok = ok && add("HostName", node.host_name);
    ok = ok && add("NetMasks", Addresses(list, &InterfaceRecord::net_mask));
    ok = ok && add("NetPorts", Numbers(list, [](const InterfaceRecord& r) { return r.port; }));
    ok = ok && add("NetSpeeds", Numbers(list, [](const InterfaceRecord& r) { return r.speed; }));
  }
  if (node.level >= 1 && node.level <= 3) {
    ok = ok && add("TargetName", node.target_name);
    ok = ok && add("NetInterfaces", Addresses(list, &InterfaceRecord::address));
  }
  return ok;
}

bool ParseDotted(const std::string& text, Bytes4* out) {
  const auto address = os::ParseIpv4(text);
  // Empty text is accepted and leaves `*out` as it was; text that is not empty and not an address
  // fails.
  if (!address) return text.empty();
  std::memcpy(out->data(), &*address, 4);
  return true;
}

}  // namespace

ssc::Status SscPort_ControlRequestGetOwnAndPartnerInterfaces(CHADevice* device, void* answer,
                                                             uint32_t* length) {
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Received get own and partners net interfaces command\n");
  InterfaceInformation info;
  if (device != nullptr) {
    device->GetCurrentAndPartnerNodesNetInterfaces(&info, 0xFFFFFFFF);  // every partner
  } else {
    // Without a device there are no partners to ask, so the answer holds only the CurrentNode
    // pairs.
    CHADevice::GetNetInterfacesList(&info.own);
  }
  // An estimate, not an exact size. An own node with a 5-character host name, a 20-character
  // target name and two interfaces needs 700 + 5 + 20 + 136 = 861. If a pair still cannot be added
  // later, the caller is told twice this amount.
  uint64_t needed = 700 + info.own.host_name.size() + info.own.target_name.size() +
                    68 * info.own.interfaces.size();
  for (const NodeInterfaces& p : info.partners) {
    needed += 686 + p.host_name.size() + p.target_name.size() + 68 * p.interfaces.size();
  }
  if (answer == nullptr || *length < needed) {
    *length = static_cast<uint32_t>(needed);
    return ssc::kStatusBufferTooSmall;
  }
  // One slot more than the pairs that can be written, as a list ends with an empty pair: two
  // partners give 11 * 3 + 1 = 34.
  const uint32_t slots = kPairsPerNode * static_cast<uint32_t>(info.partners.size() + 1) + 1;
  AnswerCursor cursor = StartAnswer(answer, *length, slots);
  bool ok = WriteNode(cursor, info.own, false, 0);
  for (size_t k = 0; k < info.partners.size() && ok; ++k) {
    ok = WriteNode(cursor, info.partners[k], true, static_cast<uint32_t>(k + 1));
  }
  if (!ok) {
    *length = static_cast<uint32_t>(needed * 2);
    return ssc::kStatusBufferTooSmall;
  }
  return ssc::kStatusSuccess;
}

ssc::Status SscPort_ControlRequestGetOwnAndPartnerControlInterfaces(CHADevice* device,
                                                                    void* answer,
                                                                    uint32_t* length) {
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest,
          "Received get own and partners net control interfaces command\n");
  InterfaceInformation info;
  if (device != nullptr) {
    device->GetCurrentAndPartnerNodesNetControlInterfaces(&info);
  } else {
    CHADevice::GetNetControlInterfacesList(&info.own);
  }
  uint64_t needed = 29 + 186 * (info.partners.size() + 1) + info.own.host_name.size() +
                    17 * info.own.interfaces.size();
  for (const NodeInterfaces& p : info.partners) {
    needed += 14 + p.host_name.size() + 17 * p.interfaces.size();
  }
  if (answer == nullptr || *length < needed) {
    *length = static_cast<uint32_t>(needed);
    return ssc::kStatusBufferTooSmall;
  }
  AnswerCursor cursor =
      StartAnswer(answer, *length, 3 * static_cast<uint32_t>(info.partners.size() + 1) + 1);
  const auto& own = info.own.interfaces;
  bool ok = AddAnswerPair(cursor, "CurrentNodeHostName", 0, "%s", info.own.host_name.c_str());
  // One port stands for the whole node, taken from its first interface; with no interfaces the
  // pair is left out, while the host name and the empty address list are still written.
  if (ok && !own.empty()) {
    ok = AddAnswerPair(cursor, "CurrentNodePort", 0, "%d", static_cast<int>(own[0].port));
  }
  ok = ok && AddAnswerPair(cursor, "CurrentNodeNetInterfaces", 0, "%s",
                           Addresses(own, &InterfaceRecord::address).c_str());
  for (size_t k = 0; k < info.partners.size() && ok; ++k) {
    const NodeInterfaces& p = info.partners[k];
    // If the first of two partners has no interfaces, the answer holds only names ending in 2, so
    // a number keeps pointing at the same partner.
    if (p.interfaces.empty()) continue;  // keeps its number
    const uint32_t n = static_cast<uint32_t>(k + 1);
    ok = AddAnswerPair(cursor, "PartnerNodeHostName%u", n, "%s", p.host_name.c_str()) &&
         AddAnswerPair(cursor, "PartnerNodePort%u", n, "%d", static_cast<int>(p.interfaces[0].port)) &&
         AddAnswerPair(cursor, "PartnerNodeNetInterfaces%u", n, "%s",
                       Addresses(p.interfaces, &InterfaceRecord::address).c_str());
  }
  if (!ok) {
    *length = static_cast<uint32_t>(needed * 2);
    return ssc::kStatusBufferTooSmall;
  }
  return ssc::kStatusSuccess;
}

ssc::Status ParseInterfaceList(const std::string& text, std::vector<InterfaceRecord>* out) {
  if (text.empty()) return ssc::kStatusSuccess;
  for (const std::string& record_text : SplitText(text, '$')) {
    const std::vector<std::string> f = SplitText(record_text, ';');
    if (f.size() < 10) return ssc::kStatusInvalidParameter;
    InterfaceRecord r;
    if (!ParseDotted(f[0], &r.address) || !ParseDotted(f[1], &r.net_mask) ||
        !ParseDotted(f[2], &r.dns) || !ParseDotted(f[3], &r.dhcp) ||
        !ParseDotted(f[4], &r.gateway)) {
      return ssc::kStatusInvalidParameter;
    }
    // Number fields never reject a record: text without digits reads as 0. Any nonzero flag is
    // stored as 1.
    r.flag = std::strtoul(f[5].c_str(), nullptr, 10) != 0 ? 1 : 0;
    r.port = static_cast<uint32_t>(std::strtoul(f[6].c_str(), nullptr, 10));
    // Windows has a 32-bit unsigned long, so a speed above 4294967295 needs the 64-bit conversion.
    r.speed = std::strtoull(f[7].c_str(), nullptr, 10);
    r.mtu = static_cast<uint32_t>(std::strtoul(f[8].c_str(), nullptr, 10));
    r.last = static_cast<uint32_t>(std::strtoul(f[9].c_str(), nullptr, 10));
    // Loopback is dropped only after its fields were checked, so a malformed loopback record still
    // fails the list.
    if (r.address == Bytes4{127, 0, 0, 1}) continue;
    out->push_back(r);
  }
  return ssc::kStatusSuccess;
}

// Returns one number for each remote interface that accepted a connection, with the index of a
// local interface on its subnet in the high 16 bits and the remote index in the low 16. Both
// indexes must therefore fit in 16 bits.
std::vector<uint32_t> ProbeInterfacePairs(const std::vector<InterfaceRecord>& local,
                                          const std::vector<InterfaceRecord>& remote) {
  std::vector<std::unique_ptr<os::Socket>> sockets;
  for (const InterfaceRecord& r : remote) {
    auto socket = std::make_unique<os::Socket>();
    if (socket->Create(os::SocketKind::kStream) == os::kErrorSuccess &&
        socket->SetBlocking(false) == os::kErrorSuccess) {
      const os::ErrorCode error = socket->Connect(Ipv4Of(r.address), static_cast<uint16_t>(r.port));
      // A non-blocking connect normally reports "would block" while it is under way; any other
      // error ends this attempt.
      if (error != os::kErrorSuccess && error != os::kErrorSocketWouldBlock) socket->Close();
    }
    // Pushed even after a failure, so that `sockets[i]` always belongs to `remote[i]`.
    sockets.push_back(std::move(socket));
  }
  // Every connection started at once; together they wait at most the budget.
  const uint64_t deadline = os::MonotonicMilliseconds() + kProbeBudgetMs;
  std::vector<uint32_t> found;
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (!sockets[i]->IsValid()) continue;
    const uint64_t now = os::MonotonicMilliseconds();
    // The deadline is shared: a slow peer shortens the wait of those after it, down to 0. The
    // comparison also keeps the unsigned subtraction from wrapping.
    const uint32_t left = now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
    if (sockets[i]->WaitConnected(left) != os::ConnectWait::kConnected) continue;
    // Stays 0xFFFF when no local interface shares the remote's subnet; the remote is still
    // reported.
    uint32_t local_index = 0xFFFF;
    for (size_t j = 0; j < local.size(); ++j) {
      const uint32_t mask = Ipv4Of(local[j].net_mask);
      if ((Ipv4Of(local[j].address) & mask) == (Ipv4Of(remote[i].address) & mask)) {
        local_index = static_cast<uint32_t>(j);
        break;
      }
    }
    // Local 1 with remote 2 gives 0x00010002, so sorting groups by local interface and puts
    // remotes without one last.
    found.push_back(local_index << 16 | static_cast<uint32_t>(i));
  }
  std::sort(found.begin(), found.end());
  return found;
}

ssc::Status SscPort_ControlRequestDuplaneAutoconf(const ssc::NameValuePair* pairs, uint32_t count,
                                                  void* answer, uint32_t* length) {
  FunctionTracer tracer("SscPort_ControlRequestDuplaneAutoconf");
  LvTrace(kTraceErrorLevel, kTraceHaInfo, kControlRequest, "Received autoconf command\n");
  std::vector<InterfaceRecord> remote;
  uint32_t mode = 0;
  // The list may end before `count`, at the first pair without a name.
  for (uint32_t i = 0; i < count && pairs[i].name != nullptr; ++i) {
    const char* value = pairs[i].value != nullptr ? pairs[i].value : "";
    if (ssc::EqualsNoCase(pairs[i].name, "Interfaces")) {
      ParseInterfaceList(value, &remote);  // the records before a malformed one are used
    } else if (ssc::EqualsNoCase(pairs[i].name, "Mode")) {
      if (ssc::EqualsNoCase(value, "Sync")) mode = 1;
      if (ssc::EqualsNoCase(value, "Async")) mode = 2;
    }
  }
  // A missing or unknown mode refuses the request before any connection is tried.
  if (mode == 0) return ssc::kStatusInvalidParameter;
  // Two remote records ask for 40 * 2 + 256 = 336 bytes. Checking this before the probe means a
  // call that only asks for the size opens no connections.
  const uint32_t needed = 40 * static_cast<uint32_t>(remote.size()) + 256;
  if (answer == nullptr || *length < needed) {
    *length = needed;
    LvTrace(kTraceDetailLevel, kTraceHaLeave, kControlRequest, "return (0x%x)\r\n",
            ssc::kStatusBufferTooSmall);
    return ssc::kStatusBufferTooSmall;
  }
  NodeInterfaces own;
  CHADevice::GetNetInterfacesList(&own);
  ProbeInterfacePairs(own.interfaces, remote);
  // The probe tells the caller nothing: the answer is an empty pair list.
  std::memset(answer, 0, sizeof(ssc::NameValuePair));
  *length = sizeof(ssc::NameValuePair);
  return ssc::kStatusSuccess;
}

}  // namespace duplane
