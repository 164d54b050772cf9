/*
 * Builds a mirrored device across several storage nodes by sending text commands over one
 * logged-in control connection per node, then polls the nodes until they agree. Options chosen
 * beforehand are stored in members or in each node's settings file, and the node-making routine
 * turns them into command arguments. The usual order is options, Start, Create, a synchronisation,
 * then the waits, since commands need the connections that Start opens. Replies are plain text:
 * success is a word found in them, and a failure is handed back through `error`. Link secrets are
 * kept per device and pair of nodes, so that both ends of a link are given the same one.
 */
#include "tests/support/mirror_nodes/mirror_nodes.h"

#include <iscsi/iscsi.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "control_client/connection/lv_socket.h"
#include "foundation/logging/log_sink.h"
#include "platform/os/crypto.h"
#include "platform/os/file_system.h"
#include "platform/os/hex_digits.h"

namespace test_support {
namespace {

// The quotes belong to the value: the name holds a blank and goes into command lines as it stands.
constexpr char kModule[] = "\"Du Plane\"";
// A heartbeat node has no image: its header is a file of its own.
constexpr char kHeartbeatHeader[] = "images\\mirror.lvdsk";
// Marks success in the reply to a "control" request; the "add" requests and the login are judged
// by "200" instead.
constexpr char kCompleted[] = "Completed";
// The nodes' own spelling of the folder that SetAsynchronousReplica makes as volumes/C/journals in
// each data folder. The two must stay in step.
constexpr char kJournalFolder[] = "C:\\journals";

// Takes the first line without its line end. A file that cannot be read gives an empty password,
// which shows up as a refused login in Connect.
std::string ReadPassword(const std::string& data_folder) {
  std::ifstream file(data_folder + "/control_password");
  std::string password;
  std::getline(file, password);
  return password;
}

// "#p0=<own>;#p1=<next>..." of the values `of` gives node `n` first and every other of `members`
// after it.
template <typename Value>
std::string PerNode(size_t n, const std::vector<size_t>& members, Value of) {
  // With `n` 2 and members 1, 2, 3 the result is "#p0=<2>;#p1=<1>;#p2=<3>": the index counts
  // entries and is not the node's number. Node `n` gets its entry even when `members` lacks it. An
  // empty value still leaves its "#pK=", so that the lists of one request line up entry by entry.
  std::string text;
  size_t index = 0;
  auto add = [&](size_t node) {
    if (index != 0) text += ";";
    text += "#p" + std::to_string(index++) + "=" + of(node);
  };
  add(n);
  for (const size_t other : members) {
    if (other != n) add(other);
  }
  return text;
}

// The value of the field `name` ("name=value" on a line of its own) in a reply.
std::string ValueIn(const std::string& reply, const std::string& name) {
  // The leading line feed ties the name to the start of a line, so a longer name that ends in this
  // one does not match. A field on the reply's very first line is therefore not found.
  const std::string key = "\n" + name + "=";
  const size_t start = reply.find(key);
  if (start == std::string::npos) return {};
  const size_t from = start + key.size();
  // "\nha_synch_status=1\r\n" gives "1". When no line end follows, the count becomes very large
  // and substr stops at the end of the reply.
  return reply.substr(from, reply.find_first_of("\r\n", from) - from);
}

bool Has(const std::string& reply, const std::string& text) {
  return reply.find(text) != std::string::npos;
}

// Works on its own copy of the options and leaves them as they are for the product's times. These
// two waits are command-line arguments of the node's process; the other three of ShortFaultTimes
// go into the plug-in's settings file.
NodeOptions WithFaultTimes(NodeOptions options, MirrorNodes::FaultTimes times) {
  if (times == MirrorNodes::FaultTimes::kShort) {
    std::vector<std::string>& arguments = options.extra_arguments;
    // A send time-out the caller gives stands.
    if (std::find(arguments.begin(), arguments.end(), "--scsi-send-timeout") == arguments.end()) {
      arguments.insert(arguments.end(),
                       {"--scsi-send-timeout", std::to_string(ShortFaultTimes::kScsiSendTimeoutSeconds)});
    }
    arguments.insert(arguments.end(),
                     {"--initiator-retry-limit", std::to_string(ShortFaultTimes::kInitiatorRetryLimitMs)});
  }
  return options;
}

}  // namespace

// The settings are written here, before any node runs, because the nodes read them when they
// start. A constructor has no `error` to fill, so a failure is kept in `settings_error_`. The text
// ends with a line feed, which lets SetPluginSettings put further lines straight after it.
MirrorNodes::MirrorNodes(size_t count, NodeOptions options, std::vector<NodePlacement> placements,
                         FaultTimes times)
    : nodes_(count, WithFaultTimes(std::move(options), times), std::move(placements)) {
  if (times == FaultTimes::kShort) {
    fault_settings_ = "partner_login_retry_ms=" + std::to_string(ShortFaultTimes::kPartnerLoginRetryMs) +
                      "\nauto_sync_cycle_ms=" + std::to_string(ShortFaultTimes::kAutoSyncCycleMs) +
                      "\nsync_poll_ms=" + std::to_string(ShortFaultTimes::kSyncPollMs) + "\n";
    // Start reports a file that cannot be written.
    WritePluginSettings(fault_settings_, std::ios::trunc, &settings_error_);
  }
}

// Passes the same options as the other constructor's default argument; a change to one belongs in
// both.
MirrorNodes::MirrorNodes(size_t count, FaultTimes times)
    : MirrorNodes(count, {std::nullopt, {}, 30000}, {}, times) {}

// Defined here rather than in the header because the header only declares CLVSocket, and
// destroying the owned connections needs the whole type.
MirrorNodes::~MirrorNodes() = default;

// The device is not part of the name: all devices of a node share this target and differ by LUN.
std::string MirrorNodes::TargetOf(size_t n) {
  return "iqn.2026-12.local.lumivane:mirror-n" + std::to_string(n);
}

// The host's path of what MakeNode calls C:\images\<device>.img, so the two spellings have to
// change together. It builds the path without looking whether the file exists.
std::string MirrorNodes::ImagePath(size_t n, const std::string& device) {
  return nodes_.node(n).data_folder + "/volumes/C/images/" + device + ".img";
}

// Reads the whole log and cuts it afterwards. A log shorter than `bytes` comes back whole, a
// missing one as empty text.
std::string MirrorNodes::LogTail(size_t n, size_t bytes) {
  std::ifstream file(nodes_.node(n).data_folder + "/logs/service.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// The new connection replaces the stored one only once its login succeeded; on failure the map
// stays as it was.
bool MirrorNodes::LogIn(size_t n, std::string* error) {
  std::unique_ptr<CLVSocket> socket = Connect(n, error);
  if (!socket) return false;
  connections_[n] = std::move(socket);
  return true;
}

std::unique_ptr<CLVSocket> MirrorNodes::Connect(size_t n, std::string* error) {
  StorageNode& node = nodes_.node(n);
  auto socket = std::make_unique<CLVSocket>(Profile::kConsole, SilentLogSink());
  std::string text;
  // The order is the protocol's: the node speaks first, so its greeting is read before the login
  // goes out and is not taken for the login's reply. The chain stops at the first failing step,
  // and `text` then holds what was last received, which may be nothing.
  if (socket->Connect(node.address, node.control_port, "mirror-nodes") != 0 ||
      socket->ReceiveText(text, CLVSocket::kModeWholeReply) <= 0 ||
      socket->Send("login root " + ReadPassword(node.data_folder) + "\r\n") != 0 ||
      socket->ReceiveText(text, CLVSocket::kModeWholeReply) <= 0 || !Has(text, "200")) {
    *error = "node " + std::to_string(n) + " refused the login: " + text;
    return nullptr;
  }
  // As the console does: a command may take 40 s (a request that asks a partner which has gone
  // waits out the partner's time-out first).
  socket->SetTimeout(40);
  return socket;
}

// Replaces the whole file, so the short fault times' lines are written again in front. It would
// also drop the journal folder line that SetAsynchronousReplica appends: call this one first.
bool MirrorNodes::SetPluginSettings(const std::string& lines, std::string* error) {
  return WritePluginSettings(fault_settings_ + lines, std::ios::trunc, error);
}

bool MirrorNodes::WritePluginSettings(const std::string& lines, std::ios::openmode mode, std::string* error) {
  for (size_t n = 1; n <= count(); ++n) {
    const std::string folder = nodes_.node(n).data_folder + "/config";
    os::MakeFolders(folder);
    std::ofstream file(folder + "/duplane.conf", mode);
    file << lines;
    // The flush brings a write error out while it can still be reported. It fails as well when the
    // file could not be opened, so one test covers both. Nodes handled before the failing one keep
    // their new settings.
    if (!file.flush()) {
      *error = "cannot write " + folder + "/duplane.conf";
      return false;
    }
  }
  return true;
}

bool MirrorNodes::SetAsynchronousReplica(size_t n, std::string* error,
                                         SynchronousStorage synchronous) {
  // Stored before the files are written, so they stay set even when this returns false.
  replica_ = n;
  synchronous_storage_ = synchronous;
  for (size_t k = 1; k <= count(); ++k) {
    const std::string data = nodes_.node(k).data_folder;
    os::MakeFolders(data + "/volumes/C/journals");
    os::MakeFolders(data + "/config");
    // Appending keeps the lines already there, among them the short fault times'. A second call
    // would add the journal line again.
    std::ofstream file(data + "/config/duplane.conf", std::ios::app);
    file << "imagedir=" << kJournalFolder << "|cdfvm|journals|lvcbt,lvcbm\n";
    if (!file.flush()) {
      *error = "cannot write the journal folder into " + data + "/config/duplane.conf";
      return false;
    }
  }
  return true;
}

void MirrorNodes::SetPartnerChap(const std::string& login, const std::string& secret) {
  chap_login_ = login;
  chap_secret_ = secret;
}

void MirrorNodes::SetBuffering(bool buffering) { buffering_ = buffering; }

// An empty text means that MakeNode leaves the option out.
void MirrorNodes::SetPreferredPaths(std::string states) { preferred_paths_ = std::move(states); }

void MirrorNodes::SetAsynchronousImages(bool asynchronous) { asynchronous_images_ = asynchronous; }

void MirrorNodes::SetStorageDevices(bool layered) { storage_devices_ = layered; }

// Takes effect at once for the waits, which read `heartbeat_` on each call, and for a node's
// header when MakeNode next runs. Nodes count from 1, so 0 matches none.
void MirrorNodes::SetHeartbeatNode(size_t n) { heartbeat_ = n; }

bool MirrorNodes::Start(std::string* error) {
  if (!settings_error_.empty()) {
    *error = settings_error_;
    return false;
  }
  if (!nodes_.StartAll(error)) return false;
  for (size_t n = 1; n <= count(); ++n) {
    if (!LogIn(n, error)) return false;
  }
  return true;
}

bool MirrorNodes::Restart(size_t n, std::string* error) {
  // The old connection goes first, as its peer is about to end. If the start or the login then
  // fails, Line answers "no connection" for this node instead of writing to a dead socket.
  connections_.erase(n);
  if (nodes_.node(n).process.IsRunning()) nodes_.Kill(n);
  return nodes_.Start(n, error) && LogIn(n, error);
}

// A failure comes back as text in place of a reply, so callers need no second channel for it: they
// show the text in their own error when the word they look for is missing.
std::string MirrorNodes::Line(size_t n, const std::string& line) {
  auto found = connections_.find(n);
  if (found == connections_.end()) return "no connection to node " + std::to_string(n);
  return LineOn(*found->second, line);
}

std::string MirrorNodes::LineOn(CLVSocket& connection, const std::string& line) {
  std::string reply;
  if (connection.Send(line + "\r\n") != 0 ||
      connection.ReceiveText(reply, CLVSocket::kModeWholeReply) <= 0) {
    return "no reply to: " + line;
  }
  return reply;
}

// The nodes are made one after the other in node order, and the first refusal ends the loop. What
// was made on earlier nodes is not taken back.
bool MirrorNodes::Create(uint64_t size_mib, std::string* error,
                         Resynchronization resynchronization) {
  const std::vector<size_t> members = Members();
  for (const size_t n : members) {
    if (!MakeNode(n, size_mib, resynchronization, members, true, error)) return false;
  }
  return true;
}

std::vector<size_t> MirrorNodes::Members() const {
  std::vector<size_t> members;
  for (size_t n = 1; n <= count(); ++n) {
    // With three nodes and node 3 joining this gives 1, 2 until AddJoiningNode has succeeded and
    // 1, 2, 3 from then on. With `joining_` at 0 no node is left out.
    if (n != joining_ || joined_) members.push_back(n);
  }
  return members;
}

void MirrorNodes::SetJoiningNode(size_t n) {
  joining_ = n;
  joined_ = false;
}

bool MirrorNodes::Join(uint64_t size_mib, std::string* error) {
  return MakeJoiningNode(size_mib, error) && AddJoiningNode(error);
}

bool MirrorNodes::MakeJoiningNode(uint64_t size_mib, std::string* error) {
  std::vector<size_t> members = Members();
  // Members leaves the joining node out only while it has not joined, so this must run before
  // AddJoiningNode; afterwards the node would be listed twice.
  members.push_back(joining_);
  return MakeNode(joining_, size_mib, Resynchronization::kAutomatic, members, false, error);
}

bool MirrorNodes::AddJoiningNode(std::string* error) {
  // One description of the new node for node 1, then one for each of node 1's partners, in
  // node order: each with that node's channels to the new one.
  std::vector<size_t> users = Members();
  const StorageNode& joining = nodes_.node(joining_);
  std::string targets, priorities, channels, types, empty;
  // Every entry describes the same new node; only the index differs. For users 1 and 2 and joining
  // node 3 the priorities read "#p0=3;#p1=3", and `empty` is "#p0=;#p1=", which keeps the unused
  // fields as long as the others.
  for (size_t i = 0; i < users.size(); ++i) {
    const std::string key = (i == 0 ? "#p" : ";#p") + std::to_string(i) + "=";
    targets += key + TargetOf(joining_);
    priorities += key + std::to_string(joining_);
    channels += key + joining.sync_address + ":sync:3260:1," + joining.heartbeat_address + ":heartbeat:3260:2";
    types += key + "None";
    empty += key;
  }
  std::string line = "control ";
  line.append(kDeviceName).append(" -AddPartner:\"\" -PartnerTargetName:\"").append(targets);
  line.append("\" -Priority:\"").append(priorities).append("\" -PartnerIP:\"").append(channels);
  line.append("\" -AuthChapType:\"").append(types).append("\" -AuthChapLogin:\"").append(empty);
  line.append("\" -AuthChapPassword:\"").append(empty).append("\" -AuthMChapName:\"").append(empty);
  line.append("\" -AuthMChapSecret:\"").append(empty).append("\"");
  const std::string reply = Line(users.front(), line);
  if (!Has(reply, kCompleted)) {
    *error = "node " + std::to_string(users.front()) + ": AddPartner: " + reply;
    return false;
  }
  // The administrator pairs node 1 with the new one, whose header has that secret from its
  // creation; node 1 introduces the new node to its other partners.
  if (!Pair(users.front(), joining_, error)) return false;
  // Set last, after both requests succeeded: from here on Members, and with it the waits, counts
  // the new node.
  joined_ = true;
  return true;
}

bool MirrorNodes::PairAgain(size_t n, size_t k, std::string* error) {
  // The smaller number comes first in the key, as in LinkSecret, so either order of `n` and `k`
  // finds the same entry.
  std::string& secret = link_secrets_[{std::string(kDeviceName), std::min(n, k), std::max(n, k)}];
  // Clearing a string only sets its length, so the old secret's characters are overwritten first.
  // The empty entry then makes LinkSecret draw a new one in the first Pair, and the second Pair
  // hands that same one to the other node.
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
  return Pair(n, k, error) && Pair(k, n, error);
}

// Tells node `n` alone; the partner must get the same secret by its own header or by a second call
// with the nodes swapped.
bool MirrorNodes::Pair(size_t n, size_t partner, std::string* error) {
  std::string line = "control ";
  line.append(kDeviceName).append(" -PairPartnerLinks:\"\" -PartnerTargetName:\"").append(TargetOf(partner));
  line.append("\" -LinkSecret:\"").append(LinkSecret(kDeviceName, n, partner)).append("\"");
  const std::string reply = Line(n, line);
  if (!Has(reply, kCompleted)) {
    *error = "node " + std::to_string(n) + ": PairPartnerLinks: " + reply;
    return false;
  }
  return true;
}

// Nodes 1 and 2 give the same key in either order, which is how two separate MakeNode calls agree
// on one secret. The 32 random bytes become 64 hex digits. If none can be drawn the entry stays
// empty, and the next call tries again. The reference stays valid while other pairs are added,
// since a map does not move its entries.
const std::string& MirrorNodes::LinkSecret(const std::string& device, size_t n, size_t k) {
  std::string& secret = link_secrets_[{device, std::min(n, k), std::max(n, k)}];
  if (secret.empty()) {
    uint8_t bytes[32] = {};
    if (os::RandomBytes(bytes, sizeof bytes)) secret = os::LowerHexText(bytes, sizeof bytes);
  }
  return secret;
}

bool MirrorNodes::CreateAnother(const std::string& device, uint64_t size_mib, std::string* error) {
  const std::vector<size_t> members = Members();
  // The next LUN of every node's target: its partners' links reach the device there.
  const uint32_t lun = ++other_devices_;
  for (const size_t n : members) {
    if (!MakeNode(n, size_mib, Resynchronization::kAutomatic, members, true, error, device, lun)) return false;
  }
  return true;
}

// Sends up to four requests, each building on the one before: the image, the storage device over
// it, the mirror's header, and last the device that opens the header. A heartbeat node skips the
// first two. The first refusal ends it, with the node and the step named in `error`.
bool MirrorNodes::MakeNode(size_t n, uint64_t size_mib, Resynchronization resynchronization,
                           const std::vector<size_t>& members, bool partner_secrets, std::string* error,
                           const std::string& device, uint32_t lun) {
  const std::string image = "images\\" + device + ".img";
  const std::string size = std::to_string(size_mib);
  const std::string module = std::string("control ").append(kModule);
  const auto none = [](size_t) { return std::string(); };
  const auto priority = [](size_t k) { return std::to_string(k); };
  const std::string node = "node " + std::to_string(n) + ": ";
  const bool heartbeat = n == heartbeat_;
  std::string line = module;
  std::string reply;
  if (!heartbeat) {
    line.append(" -CreateImage:\"").append(image).append("\" -Size:\"").append(size).append("\"");
    reply = Line(n, line);
    if (!Has(reply, kCompleted)) {
      *error = node + "CreateImage: " + reply;
      return false;
    }
  }
  const std::string storage = device + "-storage";
  // Over a storage device the mirror's header is a file of its own beside the image, which the
  // storage device holds open.
  const std::string header = heartbeat ? kHeartbeatHeader : storage_devices_ ? "images\\" + device + "_HA.lvdsk" : image;
  if (storage_devices_ && !heartbeat) {
    line = "add ";
    line.append(storage).append(" -file:\"C:\\").append(image).append("\"");
    reply = Line(n, line);
    if (!Has(reply, "200")) {
      *error = node + "add " + storage + ": " + reply;
      return false;
    }
  }
  const bool chap = !chap_login_.empty() && partner_secrets;
  // The node's own entry, `k` equal to `n`, stays at "None" with empty credentials: the header
  // gives them for partners only.
  const auto chap_type = [&](size_t k) { return std::string(chap && k != n ? "CHAP" : "None"); };
  const auto chap_login = [&](size_t k) { return chap && k != n ? chap_login_ : std::string(); };
  const auto chap_secret = [&](size_t k) { return chap && k != n ? chap_secret_ : std::string(); };
  // A partner gets two channels, synchronisation and heartbeat; the node's own entry names just
  // its synchronisation address.
  const auto portals = [this, n](size_t k) {
    const StorageNode& partner = nodes_.node(k);
    std::string text = partner.sync_address;
    text.append(":sync:3260:1");
    if (k != n) text.append(",").append(partner.heartbeat_address).append(":heartbeat:3260:2");
    return text;
  };
  line = module;
  // Each piece from here on starts with the quote that closes the value before it, and the line
  // stays open until the piece with IsAutoSynchEnabled closes it. A new argument put in between
  // has to follow the same pattern.
  line.append(" -CreateHeader:\"\" -DeviceHeaderPath:\"").append(header);
  line.append("\" -file:\"C:\\").append(image).append("\" -size:\"").append(size);
  line.append("\" -name:\"").append(device);
  line.append("\" -PartnerTargetName:\"").append(PerNode(n, members, TargetOf));
  line.append("\" -Priority:\"").append(PerNode(n, members, priority));
  line.append("\" -PartnerIP:\"").append(PerNode(n, members, portals));
  line.append("\" -AuthChapType:\"").append(PerNode(n, members, chap_type));
  line.append("\" -AuthChapLogin:\"").append(PerNode(n, members, chap_login));
  line.append("\" -AuthChapPassword:\"").append(PerNode(n, members, chap_secret));
  line.append("\" -AuthMChapName:\"").append(PerNode(n, members, none));
  line.append("\" -AuthMChapSecret:\"").append(PerNode(n, members, none));
  // Each pair's own secret, given to both of its nodes, as the administrator's tools do; a node
  // that joins later gets its secret with node 1 alone, as the console's mirror wizard gives it
  // (node 1 introduces it to the others once the administrator paired the two).
  const size_t introducer = Members().front();
  const auto link_secret = [&](size_t k) {
    // When node 3 joins nodes 1 and 2, its header carries the secret with node 1 and an empty
    // entry for node 2. Without a joining node `joining_` is 0, so every pair gets its secret.
    const bool given = k != n && (n != joining_ || joined_ || k == introducer);
    return given ? LinkSecret(device, n, k) : std::string();
  };
  line.append("\" -LinkSecret:\"").append(PerNode(n, members, link_secret));
  if (lun != 0) line.append("\" -LUN:\"").append(PerNode(n, members, [lun](size_t) { return std::to_string(lun); }));
  // Without a replica or a heartbeat node the types are left out altogether. With three nodes and
  // node 3 the heartbeat, node 1 sends "#p0=1;#p1=1;#p2=4".
  if (replica_ != 0 || heartbeat_ != 0) {
    const auto type = [this](size_t k) {
      return std::string(k == replica_ ? "2" : k == heartbeat_ ? "4" : "1");
    };
    line.append("\" -NodeType:\"").append(PerNode(n, members, type));
    // Node 1 is the one that feeds the replica, so it alone names a journal folder, in its own
    // entry "#p0".
    if (replica_ != 0 && n == 1) line.append("\" -JournalStorages:\"#p0=").append(kJournalFolder);
  }
  // With the automatic synchronisation a node that was away comes back by itself: it asks a
  // partner in step for what it missed.
  line.append("\" -IsAutoSynchEnabled:\"")
      .append(resynchronization == Resynchronization::kAutomatic ? "1" : "0")
      .append("\"");
  reply = Line(n, line);
  if (!Has(reply, kCompleted)) {
    *error = node + "CreateHeader: " + reply;
    return false;
  }
  line = "add ";
  line.append(device).append(" ").append(TargetOf(n)).append(" -module:").append(kModule);
  // Each device a serial of its own: the first's is the one the tests have always known.
  const std::string serial = device == kDeviceName ? "LVMIRROR" : "LVMIRROR-" + device;
  // Here the value is closed at once, so the optional arguments below start with a blank and carry
  // both of their quotes.
  line.append(" -file:\"").append(header).append("\" -SerialId:\"").append(serial).append("\"");
  // Leaves the replica out, as its image keeps the snapshots it receives, and the heartbeat node,
  // which has no image.
  if (replica_ != 0 && n != replica_ && !heartbeat &&
      synchronous_storage_ == SynchronousStorage::kJournals) {
    line.append(" -snapshots:\"no\"");
  }
  if (buffering_ && !heartbeat) line.append(" -buffering:\"yes\"");
  if (!preferred_paths_.empty()) line.append(" -AluaNodeGroupStates:\"").append(preferred_paths_).append("\"");
  if (asynchronous_images_ && !heartbeat) line.append(" -asyncmode:\"yes\"");
  if (storage_devices_ && !heartbeat) line.append(" -storage:\"").append(storage).append("\"");
  reply = Line(n, line);
  // The process's own output is added because the reply alone may not say why the device did not
  // open.
  if (!Has(reply, "200")) {
    *error = node + "add: " + reply + nodes_.node(n).process.output();
    return false;
  }
  return true;
}

std::string MirrorNodes::Description(size_t n, const std::string& device) {
  std::string line = "control ";
  return Line(n, line.append(device).append(" -GetDeviceInfo:\"\""));
}

std::string MirrorNodes::DescriptionValue(size_t n, const std::string& name) {
  return ValueIn(Description(n), name);
}

bool MirrorNodes::Synchronize(uint32_t type, std::chrono::seconds limit, std::string* error) {
  return StartSynchronization(type, error) && WaitInStep(limit, error);
}

// Always asks node 1 and names node 1's target as the synchronizer. "Pending" counts as accepted
// too: the work goes on after the reply, and a wait has to tell when it is done.
bool MirrorNodes::StartSynchronization(uint32_t type, std::string* error, const std::string& device) {
  std::string line = "control ";
  line.append(device).append(" -InitSynchronize:\"\" -SynchronizationType:\"");
  line.append(std::to_string(type)).append("\" -SynchronizerTargetName:\"").append(TargetOf(1));
  const std::string reply = Line(1, line.append("\""));
  if (!Has(reply, kCompleted) && !Has(reply, "Pending")) {
    *error = "InitSynchronize: " + reply;
    return false;
  }
  return true;
}

bool MirrorNodes::WaitInStepOf(const std::string& device, std::chrono::seconds limit, std::string* error) {
  return WaitForNodes(Members(), limit, true, error, device);
}

bool MirrorNodes::WaitInStep(std::chrono::seconds limit, std::string* error) {
  return WaitForNodes(Members(), limit, true, error);
}

bool MirrorNodes::WaitLinked(std::chrono::seconds limit, std::string* error) {
  return WaitForNodes(Members(), limit, false, error);
}

bool MirrorNodes::WaitInStep(const std::vector<size_t>& members, std::chrono::seconds limit, std::string* error) {
  return WaitForNodes(members, limit, true, error);
}

bool MirrorNodes::WaitServing(std::chrono::seconds limit, std::string* error) {
  return WaitServing(Members(), limit, error);
}

bool MirrorNodes::WaitServing(const std::vector<size_t>& members, std::chrono::seconds limit, std::string* error) {
  // One deadline for all the nodes together, not one each. It is looked at after a failed try, so
  // each node reached is tried at least once, even with a limit of 0.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (size_t n : members) {
    if (n == heartbeat_) continue;  // it serves no client
    const StorageNode& node = nodes_.node(n);
    const std::string portal = node.address + ":" + std::to_string(node.iscsi_port);
    for (;;) {
      // Every try uses a fresh context, destroyed below whatever the outcome, so nothing of a
      // failed login carries over.
      iscsi_context* client = iscsi_create_context("iqn.2026-12.local.lumivane:mirror-nodes-probe");
      iscsi_set_targetname(client, TargetOf(n).c_str());
      iscsi_set_session_type(client, ISCSI_SESSION_NORMAL);
      // Turns the library's own reconnecting off: this loop alone decides on retries and on when
      // to give up.
      iscsi_set_noautoreconnect(client, 1);
      const bool served = iscsi_full_connect_sync(client, portal.c_str(), 0) == 0;
      if (served) iscsi_logout_sync(client);
      iscsi_destroy_context(client);
      if (served) break;
      if (!node.process.IsRunning() || std::chrono::steady_clock::now() > deadline) {
        *error = "node " + std::to_string(n) + " takes no login at " + portal;
        return false;
      }
      // The node lets clients in on its own thread once its restore ends; try again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return true;
}

bool MirrorNodes::WaitForNodes(const std::vector<size_t>& members, std::chrono::seconds limit, bool synchronized,
                               std::string* error, const std::string& device) {
  // The deadline is checked after a full round of questions, so a limit of 0 still asks once.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // A node that has ended can never come in step: waiting out the limit would only hide why.
    for (size_t n : members) {
      if (!nodes_.node(n).process.IsRunning()) {
        *error = "node " + std::to_string(n) + " has ended";
        return false;
      }
    }
    bool ready = true;
    std::string description;
    // Both loops stop at the first thing that is not ready, which leaves `description` with the
    // node that held the round up; that is the text the error shows. A node that gives no proper
    // reply has empty fields and counts as not ready, so it is asked again.
    for (auto each = members.begin(); each != members.end() && ready; ++each) {
      const size_t n = *each;
      description = Description(n, device);
      // A heartbeat node has nothing to synchronise, and its links to and from its partners
      // are heartbeat links: only they count there.
      const bool heartbeat = n == heartbeat_;
      ready = heartbeat || !synchronized || ValueIn(description, "ha_synch_status") == "1";
      // A node lists its partners in node order, itself left out.
      size_t k = 1;
      for (auto member = members.begin(); member != members.end() && ready; ++member) {
        const size_t other = *member;
        if (other == n) continue;
        const std::string partner = "ha_partner_node" + std::to_string(k++);
        const bool heartbeat_link = heartbeat || other == heartbeat_;
        ready = ValueIn(description, partner + "_is_exist_heartbeat_valid_connection") == "1" &&
                (heartbeat_link ||
                 (ValueIn(description, partner + "_is_exist_sync_valid_connection") == "1" &&
                  (!synchronized || ValueIn(description, partner + "_sync_status") == "1")));
      }
    }
    if (ready) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      *error = std::string(synchronized ? "the nodes did not come in step" : "the nodes did not link") +
               "; the last description: " + description;
      return false;
    }
    // The nodes change state on their own threads; ask again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace test_support
