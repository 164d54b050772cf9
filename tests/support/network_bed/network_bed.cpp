/*
 * Builds a network out of ip, nft and vde commands, and takes it down again. The constructor
 * sweeps leftovers, then Make lays out the hub's bridge, the node namespaces, the uplink and the
 * nftables sets, with MakeDelayedPair last where it is asked for. Later faults only add elements
 * to those sets, and Heal empties them, so the rules are loaded once. error_ is shared by the
 * building steps and doubles as the bed's state, since ok() holds while it is empty. Remove undoes
 * everything by name and serves both a failed construction and the destructor.
 */
#include "tests/support/network_bed/network_bed.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace test_support {
namespace {

// Names and addresses of the bed of the process's loopback block: one block, one bed.
std::string Prefix() { return "lvfault-b" + std::to_string(LoopbackBlock::Number()); }
std::string Uplink() { return "lvfb" + std::to_string(LoopbackBlock::Number()); }
// The client network is the only one the test's own namespace routes to, so it is the block's
// own; the synchronisation and heartbeat networks live inside the bed's namespaces alone.
std::string ClientNet() { return "10.251." + std::to_string(LoopbackBlock::Number()) + "."; }
constexpr char kSyncNet[] = "10.250.1.";
constexpr char kHeartbeatNet[] = "10.250.2.";
constexpr char kTestHost[] = "100/24";
constexpr char kNetnsFolder[] = "/run/netns";
constexpr uint32_t kCommandLimitMs = 10000;
// A node's refusals: the addresses whose iSCSI port its connections are reset at, each element
// with a time-out of its own.
constexpr char kRefusalRules[] =
    "table inet lvrefuse {\n"
    "  set refused { type ipv4_addr; flags timeout; }\n"
    "  chain output { type filter hook output priority 0; ip daddr @refused tcp dport 3260 reject with tcp reset; }\n"
    "}\n";

// Writes `error` only on failure, so one string can serve a whole chain of commands, as error_
// does in Make. A null `error` means the caller does not mind a failure, as in clean-up. `command`
// must hold at least the program's name; `input` carries the rules for "nft -f -".
bool RunCommand(const std::vector<std::string>& command, std::string* error,
                std::string_view input = {}) {
  const std::vector<std::string> arguments(command.begin() + 1, command.end());
  const ChildProcess::RunResult result = ChildProcess::Run(command.front(), arguments, input, kCommandLimitMs);
  if (result.exit_status == 0) return true;
  if (error != nullptr) {
    // The message names the whole command, for instance "ip netns add lvfault-b3-hub failed (1): "
    // and then what the command printed.
    std::string line;
    for (const std::string& word : command) line += word + " ";
    *error = line + "failed (" + std::to_string(result.exit_status) + "): " + result.error + result.output;
  }
  return false;
}

// What an earlier holder of the block, ended without removing its bed, left behind.
void SweepLeftovers() {
  // The closing dash keeps blocks apart: "lvfault-b1-" matches lvfault-b1-n2 but not
  // lvfault-b12-n2, which may belong to a bed in use.
  const std::string mine = Prefix() + "-";
  std::error_code failed;
  // With an error code given, a folder that does not exist yields an empty iteration instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(kNetnsFolder, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(mine, 0) == 0) RunCommand({"ip", "netns", "delete", name}, nullptr);
  }
  // This end of the uplink lies in the test's own namespace, and Make could not add a device whose
  // name is still taken.
  if (std::filesystem::exists("/sys/class/net/" + Uplink(), failed)) {
    RunCommand({"ip", "link", "delete", Uplink()}, nullptr);
  }
}

// Polls `ready` until it holds or `limit` is up (a device or socket another process makes).
template <typename Ready>
bool Within(std::chrono::milliseconds limit, Ready ready) {
  // The condition is tried before the clock is read, so one that already holds costs no sleep. A
  // slow `ready` is not interrupted, so the wait can exceed the limit by one call of it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

std::string NetworkBed::Unavailable() {
  if (geteuid() != 0) return "the network bed needs root (namespaces, veth pairs, nftables)";
  for (const char* tool : {"ip", "nft", "vde_switch", "wirefilter"}) {
    if (ChildProcess::FindProgram(tool).empty()) {
      return std::string("the network bed needs '") + tool + "' (scripts/install-deps installs it)";
    }
  }
  // The probe carries the bed's prefix, so one left by a process that ended here is swept by the
  // next bed of the block.
  const std::string probe = Prefix() + "-probe";
  std::string error;
  if (!RunCommand({"ip", "netns", "add", probe}, &error)) return "no network namespace can be made here: " + error;
  RunCommand({"ip", "netns", "delete", probe}, nullptr);
  return {};
}

// A delayed pair asked for with any count but 2 becomes a plain bed, on which SetDelay then fails.
NetworkBed::NetworkBed(size_t count, bool delayed_pair)
    : prefix_(Prefix()),
      count_(count),
      delayed_pair_(delayed_pair && count == 2) {
  // Must come before Make, whose "ip netns add" fails on a name that still exists.
  SweepLeftovers();
  if (!Make()) {
    // A failed Make has to leave some text in error_, or ok() would report a bed that Remove has
    // just taken down.
    const std::string error = error_;
    Remove();
    error_ = error.empty() ? "the network bed could not be made" : error;
  }
}

NetworkBed::~NetworkBed() { Remove(); }

// Number 0 is the hub with the bridge, nodes count from 1: in block 3, lvfault-b3-hub and
// lvfault-b3-n2.
std::string NetworkBed::Namespace(size_t n) const {
  return n == 0 ? prefix_ + "-hub" : prefix_ + "-n" + std::to_string(n);
}

std::string NetworkBed::ClientAddress(size_t n) { return ClientNet() + std::to_string(n); }

std::string NetworkBed::ChannelAddress(size_t n, Channel channel) const {
  return (channel == Channel::kSync ? kSyncNet : kHeartbeatNet) + std::to_string(n);
}

std::vector<NodePlacement> NetworkBed::Placements() const {
  std::vector<NodePlacement> placements;
  for (size_t n = 1; n <= count_; ++n) {
    // Listening on every address lets one node serve all three, which in a delayed pair sit on two
    // devices. The launcher is the command prefix that puts the node into its namespace.
    placements.push_back(NodePlacement{
        .listen_address = "0.0.0.0",
        .address = ClientAddress(n),
        .sync_address = ChannelAddress(n, Channel::kSync),
        .heartbeat_address = ChannelAddress(n, Channel::kHeartbeat),
        .launcher = {"ip", "netns", "exec", Namespace(n)},
    });
  }
  return placements;
}

bool NetworkBed::RunIn(size_t n, const std::vector<std::string>& command, std::string* error) const {
  std::vector<std::string> line = {"ip", "netns", "exec", Namespace(n)};
  line.insert(line.end(), command.begin(), command.end());
  return RunCommand(line, error);
}

bool NetworkBed::Make() {
  const std::string hub = Namespace(0);
  const std::string uplink = Uplink();
  auto run = [this](const std::vector<std::string>& command) { return RunCommand(command, &error_); };
  if (!run({"ip", "netns", "add", hub}) || !run({"ip", "-n", hub, "link", "add", "br0", "type", "bridge"}) ||
      !run({"ip", "-n", hub, "link", "set", "br0", "up"})) {
    return false;
  }
  for (size_t n = 1; n <= count_; ++n) {
    const std::string node = Namespace(n);
    const std::string port = "n" + std::to_string(n);
    // The order matters: the node's namespace must exist before the veth's far end can be placed
    // in it, and eth0 before it takes addresses. Each node can call its end eth0 because device
    // names are separate per namespace, while the hub's ends need the distinct names n1, n2 and so
    // on.
    if (!run({"ip", "netns", "add", node}) || !run({"ip", "-n", node, "link", "set", "lo", "up"}) ||
        !run({"ip", "-n", hub, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", node}) ||
        !run({"ip", "-n", hub, "link", "set", port, "master", "br0", "up"}) ||
        !run({"ip", "-n", node, "link", "set", "eth0", "up"}) ||
        !run({"ip", "-n", node, "addr", "add", ClientAddress(n) + "/24", "dev", "eth0"}) ||
        !run({"ip", "-n", node, "addr", "add", ChannelAddress(n, Channel::kHeartbeat) + "/24", "dev", "eth0"}) ||
        !RunCommand({"ip", "netns", "exec", node, "nft", "-f", "-"}, &error_, kRefusalRules)) {
      return false;
    }
    // In a delayed pair this address goes on tap0 instead. On eth0 as well, it would give the node
    // a route to its partner over the bridge, past the wire.
    if (!delayed_pair_ &&
        !run({"ip", "-n", node, "addr", "add", ChannelAddress(n, Channel::kSync) + "/24", "dev", "eth0"})) {
      return false;
    }
  }
  if (!run({"ip", "link", "add", uplink, "type", "veth", "peer", "name", "up0", "netns", hub}) ||
      !run({"ip", "-n", hub, "link", "set", "up0", "master", "br0", "up"}) ||
      !run({"ip", "addr", "add", ClientNet() + kTestHost, "dev", uplink}) || !run({"ip", "link", "set", uplink, "up"})) {
    return false;
  }
  // The cuts: pairs of (source, destination) addresses whose packets the bridge drops, each
  // element with a time-out of its own.
  const std::string rules =
      "table bridge lvfault {\n"
      "  set cuts { type ipv4_addr . ipv4_addr; flags timeout; }\n"
      "  chain forward { type filter hook forward priority 0; ip saddr . ip daddr @cuts drop; }\n"
      "}\n";
  if (!RunCommand({"ip", "netns", "exec", hub, "nft", "-f", "-"}, &error_, rules)) return false;
  // The wire comes last because its switches run inside the node namespaces made above.
  return !delayed_pair_ || MakeDelayedPair();
}

bool NetworkBed::MakeDelayedPair() {
  std::vector<std::string> sockets;
  for (size_t n = 1; n <= 2; ++n) {
    const std::string socket = "/tmp/" + prefix_ + "-switch" + std::to_string(n);
    sockets.push_back(socket);
    // Kept in wire_ before it is started, so Remove finds it whatever fails next. The reference
    // holds only until the next emplace_back, which may move the vector's elements.
    auto& switch_process = wire_.emplace_back(std::make_unique<ChildProcess>());
    // Its console reads the pipe, which stays open (an empty input would end it).
    if (!switch_process->Start("ip", {"netns", "exec", Namespace(n), "vde_switch", "-tap", "tap0", "-sock", socket},
                               &error_, ChildProcess::Input::kPipe)) {
      return false;
    }
    // The switch makes its control socket before its tap device: both are waited for.
    const bool made = Within(std::chrono::seconds(10), [&] {
      // Failed probes write here and not to error_: text left there by an early try would make
      // ok() false for a bed that came up well.
      std::string not_yet;
      return std::filesystem::exists(socket + "/ctl") &&
             std::filesystem::exists("/proc/" + std::to_string(switch_process->pid())) &&
             RunIn(n, {"ip", "link", "show", "dev", "tap0"}, &not_yet);
    });
    // The pair's synchronisation packets never cross the bridge: their cuts drop them as they
    // leave the node, in a table of the node's own.
    const std::string own_cuts =
        "table inet lvfault {\n"
        "  set cuts { type ipv4_addr . ipv4_addr; flags timeout; }\n"
        "  chain output { type filter hook output priority 0; ip saddr . ip daddr @cuts drop; }\n"
        "}\n";
    if (!made || !RunIn(n, {"ip", "link", "set", "tap0", "up"}, &error_) ||
        !RunIn(n, {"ip", "addr", "add", ChannelAddress(n, Channel::kSync) + "/24", "dev", "tap0"}, &error_) ||
        !RunCommand({"ip", "netns", "exec", Namespace(n), "nft", "-f", "-"}, &error_, own_cuts)) {
      // When the wait ran out, no command has written error_, so the switch's own output gives the
      // reason.
      if (error_.empty()) error_ = "the vde switch of node " + std::to_string(n) + " did not start: " + switch_process->output();
      return false;
    }
  }
  // The wirefilter must stay the last element, because SetDelay writes to wire_.back(). It runs
  // outside the node namespaces and reaches both switches through their socket folders, as a
  // network namespace does not divide the file system.
  auto& filter = wire_.emplace_back(std::make_unique<ChildProcess>());
  return filter->Start("wirefilter", {"-v", sockets[0] + ":" + sockets[1]}, &error_, ChildProcess::Input::kPipe);
}

bool NetworkBed::SetDelay(uint32_t delay_ms, uint32_t jitter_ms, std::string* error) {
  if (!delayed_pair_ || wire_.empty()) {
    *error = "the bed has no delayed pair";
    return false;
  }
  // wirefilter's console takes "delay A+B": A ms, spread by up to B ms, both directions.
  const std::string value = std::to_string(delay_ms) + (jitter_ms != 0 ? "+" + std::to_string(jitter_ms) : "");
  // 150 and 0 send "delay 150", 50 and 10 send "delay 50+10". No answer is read, so success means
  // the line was written, and packets may still pass at the old delay for a moment.
  if (!wire_.back()->WriteInput("delay " + value + "\n")) {
    *error = "the wirefilter has ended: " + wire_.back()->output();
    return false;
  }
  return true;
}

bool NetworkBed::MountSmallDisk(const std::string& folder, uint32_t mib, std::string* error) {
  std::error_code failed;
  // A failure here is not reported by itself: the mount below then fails on the missing folder and
  // says so.
  std::filesystem::create_directories(folder, failed);
  if (!RunCommand({"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(mib) + "m", "lvfault", folder}, error)) {
    return false;
  }
  // Noted only once mounted, so Remove unmounts nothing the bed did not mount itself.
  mounts_.push_back(folder);
  return true;
}

bool NetworkBed::GrowSmallDisk(const std::string& folder, uint32_t mib, std::string* error) {
  // A remount changes the size of the tmpfs itself and keeps its files, so nodes with their own
  // view of the mount get the room too. The folder is already in mounts_.
  return RunCommand({"mount", "-o", "remount,size=" + std::to_string(mib) + "m", folder}, error);
}

bool NetworkBed::Cut(size_t from, size_t to, Channel channel, std::chrono::seconds limit, std::string* error) {
  const std::string element = ChannelAddress(from, channel) + " . " + ChannelAddress(to, channel) +
                              " timeout " + std::to_string(limit.count()) + "s";
  if (delayed_pair_ && channel == Channel::kSync) {
    return RunCommand({"ip", "netns", "exec", Namespace(from), "nft", "add", "element", "inet", "lvfault", "cuts",
                       "{ " + element + " }"},
                      error);
  }
  return RunCommand({"ip", "netns", "exec", Namespace(0), "nft", "add", "element", "bridge", "lvfault", "cuts",
                     "{ " + element + " }"},
                    error);
}

bool NetworkBed::CutBoth(size_t a, size_t b, Channel channel, std::chrono::seconds limit, std::string* error) {
  return Cut(a, b, channel, limit, error) && Cut(b, a, channel, limit, error);
}

bool NetworkBed::Partition(size_t a, size_t b, std::chrono::seconds limit, std::string* error) {
  // Four cuts in a row, stopping at the first that fails; those already made then last until Heal
  // or their time-out.
  return CutBoth(a, b, Channel::kSync, limit, error) && CutBoth(a, b, Channel::kHeartbeat, limit, error);
}

bool NetworkBed::Refuse(size_t from, size_t to, std::chrono::seconds limit, std::string* error) {
  const std::string timeout = " timeout " + std::to_string(limit.count()) + "s";
  // The rule matches only packets leaving `from` for port 3260. Its replies on connections `to`
  // opened go to another port, so those carry on.
  return RunCommand({"ip", "netns", "exec", Namespace(from), "nft", "add", "element", "inet", "lvrefuse", "refused",
                     "{ " + ChannelAddress(to, Channel::kSync) + timeout + ", " +
                         ChannelAddress(to, Channel::kHeartbeat) + timeout + " }"},
                    error);
}

bool NetworkBed::Heal(std::string* error) {
  // Flushing empties the set but keeps its table and chain, so new cuts can follow.
  if (!RunCommand({"ip", "netns", "exec", Namespace(0), "nft", "flush", "set", "bridge", "lvfault", "cuts"}, error)) {
    return false;
  }
  for (size_t n = 1; n <= count_; ++n) {
    if (!RunCommand({"ip", "netns", "exec", Namespace(n), "nft", "flush", "set", "inet", "lvrefuse", "refused"},
                    error)) {
      return false;
    }
  }
  for (size_t n = 1; delayed_pair_ && n <= 2; ++n) {
    if (!RunCommand({"ip", "netns", "exec", Namespace(n), "nft", "flush", "set", "inet", "lvfault", "cuts"}, error)) {
      return false;
    }
  }
  return true;
}

// Can run twice, after a failed Make and again in the destructor: the lists are cleared, and
// commands on names already gone fail unheeded.
void NetworkBed::Remove() {
  // Lazily: a node that still runs keeps its own view of the mount until it ends.
  for (const std::string& folder : mounts_) RunCommand({"umount", "-l", folder}, nullptr);
  mounts_.clear();
  for (auto& process : wire_) {
    // Killed before the namespaces are deleted, since a process still inside would keep its
    // namespace alive after the name has gone.
    if (process->IsRunning()) process->Stop(SIGKILL);
  }
  wire_.clear();
  RunCommand({"ip", "link", "delete", Uplink()}, nullptr);
  for (size_t n = 0; n <= count_; ++n) RunCommand({"ip", "netns", "delete", Namespace(n)}, nullptr);
  // A killed switch cannot remove its own socket folder. For a bed without a delayed pair there is
  // nothing to find, which is no error here.
  for (size_t n = 1; n <= 2; ++n) {
    std::error_code ignored;
    std::filesystem::remove_all("/tmp/" + prefix_ + "-switch" + std::to_string(n), ignored);
  }
}

}  // namespace test_support
