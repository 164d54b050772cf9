// A libiscsi client of a mirrored device over the nodes of MirrorNodes: a session to one node's
// target, writes and reads of block ranges and partner control commands through it, and the
// bytes a node's image file holds.
// The functions block the calling thread; a session belongs to one thread at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mirror_plugin/link/partner_wire.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {

// A session to node `n`'s device under `initiator` (a partner's name makes it a partner's);
// null when the login fails. It reads only the node's address, which never changes, so any
// thread may log in while the test thread starts the node again.
storage_service::testing::IscsiContext SessionTo(test_support::MirrorNodes& mirror, size_t n,
                                                 const std::string& initiator);
// The same with the CHAP name `user` and its secret (a client of a target that asks for CHAP).
storage_service::testing::IscsiContext SessionTo(test_support::MirrorNodes& mirror, size_t n,
                                                 const std::string& initiator, const std::string& user,
                                                 const std::string& secret);

// A session to node `n`'s device as its partner `k` logs in: proving the link as partner `k`'s
// links do (CHAP under the partner's name with the secrets made of the two nodes' link secret,
// both ways) once node `n` holds one with `k`, by the partner's name alone before (a mirror that
// has not synchronised yet). Null when the login fails.
storage_service::testing::IscsiContext PartnerSessionTo(test_support::MirrorNodes& mirror, size_t n,
                                                        size_t k);
// A session to node `n`'s device under initiator name `initiator` proving what partner links of
// that name prove with `link_secret`, the target's proof asked back when `mutual`: a partner's,
// or whoever holds a secret that must open nothing. Null when the login fails.
storage_service::testing::IscsiContext LinkSessionTo(test_support::MirrorNodes& mirror, size_t n,
                                                     const std::string& initiator,
                                                     const std::string& link_secret, bool mutual);

// A client session to node `n` once it serves clients: a node reports itself synchronized a
// moment before its restore lets clients in, so a refused login is tried again, each attempt
// after a round trip to the node's control port, for up to 30 s.
storage_service::testing::IscsiContext ServingSession(test_support::MirrorNodes& mirror, size_t n,
                                                      const std::string& initiator);

// What a partner control command came back with.
struct ControlOutcome {
  int status = -1;  // -1: no answer
  uint8_t sense_key = 0, asc = 0;
  std::vector<uint8_t> data;
};

// Sends the partner control command `control` with `out` as its data, or asking for `in` bytes;
// `hash_blocks` goes where the hash request carries its count (CDB bytes 4-5 and 14-15).
ControlOutcome SendControl(iscsi_context* context, const PartnerControlCdb& control,
                           const std::vector<uint8_t>& out, uint32_t in = 0,
                           uint32_t hash_blocks = 0);

// Writes `data` at `first_block` of LUN `lun` through `client`: whether the node answered GOOD.
bool WriteThrough(iscsi_context* client, uint64_t first_block, std::vector<uint8_t>& data, int lun = 0);

// Unmaps `blocks` blocks at `first_block` of LUN 0 through `client`: whether the node answered GOOD.
bool UnmapThrough(iscsi_context* client, uint64_t first_block, uint32_t blocks);

// MODE SELECT(6) of the Caching page with WCE as `on` through `client`: its SCSI status (-1:
// no answer). The mirrored device's cache is one setting of all its nodes.
int SelectWriteCache(iscsi_context* client, bool on);
// The same through a client session to node 1 of `mirror`: whether it answered GOOD.
bool SelectWriteCache(test_support::MirrorNodes& mirror, bool on);

// `bytes` read at `first_block` of LUN `lun` through `client`; empty when the read failed.
std::vector<uint8_t> ReadThrough(iscsi_context* client, uint64_t first_block, size_t bytes, int lun = 0);

// `bytes` of the image file at `path` from `first_block` on (512-byte blocks).
std::vector<uint8_t> ImageBytes(const std::string& path, uint64_t first_block, size_t bytes);

// `bytes` pseudo-random bytes, the same for the same `seed`.
std::vector<uint8_t> RandomBytes(size_t bytes, uint32_t seed);

// A LID1 list of `cscds` and one segment of `blocks` from `from` to `to` between CSCD ids
// (0xFFFF: the LUN the copy is sent to).
std::vector<uint8_t> CopyList(const std::vector<std::vector<uint8_t>>& cscds, uint16_t source,
                              uint16_t destination, uint16_t blocks, uint64_t from, uint64_t to);

// EXTENDED COPY with `list`: the SCSI status (-1 for no answer) and the sense key.
std::pair<int, int> ExtendedCopy(iscsi_context* client, std::vector<uint8_t> list);

// The value of the field `name` in a reply of "name=value" lines; empty when it has none.
std::string FieldOf(const std::string& reply, const std::string& name);

// The id of the snapshot named `name` in a snapshot list (-GetSnapshotsList); empty when none is,
// or when its creation has not yet given it an id. With `made`, also while its creation still
// runs (it lists state 1, pending): a mount of it until then finds no such snapshot.
enum class SnapshotListed { kIdGiven, kMade };
std::string SnapshotIdNamed(const std::string& list, const std::string& name,
                            SnapshotListed wanted = SnapshotListed::kIdGiven);

// The last part of every node's service log, each under its number (what a failing test shows).
std::string NodeLogs(test_support::MirrorNodes& mirror);
// Copies every node's whole service log into the folder that LUMIVANE_KEEP_NODE_LOGS names, as
// `label`.node<N>.log, for a run whose failure its logs' tail does not explain (repeated runs of a
// rare failure); nothing when the variable is unset or empty.
void KeepWholeNodeLogs(test_support::MirrorNodes& mirror, const std::string& label);
// KeepWholeNodeLogs for the test that runs now when it has failed, labelled with its name, the
// run's process and the number of the failure in it.
void KeepWholeNodeLogsOfAFailure(test_support::MirrorNodes& mirror);

// Nodes 1 and 2 of a three-node `mirror` made a mirror of `size_mib` and in step within `limit`,
// node 3 left to join later. The sessions of a partner's name alone from before a pairing keep
// what they had half a second, not the product's three: rows wait for that setting alone.
// `settings` are further plug-in settings, one "name=value" a line. False with `error` (the
// nodes' logs among it) when a step fails.
bool StartForAJoiningNode(test_support::MirrorNodes& mirror, uint64_t size_mib, std::chrono::seconds limit,
                          std::string* error, const std::string& settings = "");

// The threads a test started, ended and joined however the test leaves: `stop` is set, then each
// thread still joinable is joined.
struct ThreadsJoinedOnExit {
  std::atomic<bool>& stop;
  std::vector<std::thread>& threads;
  ~ThreadsJoinedOnExit();
};

// The URL of the mirrored LUN through node `n`.
std::string LunUrl(test_support::MirrorNodes& mirror, size_t n);

// The number of times `part` stands in `text`, overlapping ones counted.
size_t Occurrences(const std::string& text, const std::string& part);

// The messages of a node's service log `log` (its lines without date, time and thread, digits
// read as '#') with how often each stands in it, the most frequent first: what a test bounds
// where something outside could have the node log a line a request.
std::vector<std::pair<std::string, size_t>> MessageCounts(const std::string& log);

// Everything of a file, or of every file in a folder and its folders, as one text (where a test
// looks for a secret that must stand nowhere).
std::string AllTextOf(const std::string& path);

}  // namespace duplane::e2e
