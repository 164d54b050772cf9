// The device creators of a server: one per device plug-in the server lists, through which the
// server object creates that plug-in's files and devices. The server's plug-in table owns them.
// LVPlugin itself serves image files, REZ and RAM devices; the subclasses add what their
// plug-ins need. Each sends the prepared Parameters object's command on the main connection of
// its server and leaves the reply in the caller's reply object; a creator that refuses before
// sending makes the reply up (status 200, error flag set, its text as the description).
// Creators run on the thread of the server object's call and hold no lock.
#pragma once

#include <string>
#include <utility>

#include "automation/model/servers/lv_host_id.h"

class CLVResponse;

namespace lumivanex {

class CLumivaneServer;
class CParameters;
struct HACreationRun;

class LVPlugin {
 public:
  // What CreateDevice gives when the server refused (the reply then describes the refusal).
  static constexpr int kRefused = static_cast<int>(0x80043E80u);
  // What CreateDevice gives when the command could not be sent.
  static constexpr int kNotSent = 9;

  // `server` is the server object that owns the plug-in table (not owned, outlives it).
  LVPlugin(std::string name, const LVHostID& hostId, CLumivaneServer* server)
      : name_(std::move(name)), hostId_(hostId), server_(server) {}
  LVPlugin(const LVPlugin&) = delete;
  LVPlugin& operator=(const LVPlugin&) = delete;
  virtual ~LVPlugin();

  // Sends the bag with the reply's result key "CreateImage": 0 when sent and a reply came, 1
  // otherwise; the caller judges the reply. Path and name are for the subclasses.
  virtual int CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply);
  // Sends the bag as "add": 0 when the reply is OK, kRefused when it is not, kNotSent.
  virtual int CreateDevice(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply);
  // Sends the bag unchanged: 0 when sent and a reply came, 1 otherwise.
  virtual int Execute(int unused, CParameters& bag, CLVResponse& reply);

  const std::string& GetName() const { return name_; }
  const LVHostID& GetHostID() const { return hostId_; }
  CLumivaneServer* GetServer() const { return server_; }

 protected:
  // 0 when the bag's command went out and a reply came, 1 otherwise.
  int Send(const CParameters& bag, CLVResponse& reply) const { return SendTo(hostId_, bag, reply); }
  // The same on the main connection of the server `hostId`.
  static int SendTo(const LVHostID& hostId, const CParameters& bag, CLVResponse& reply);
  // The judgement of a creation reply: 0 when OK without failure mark, else kRefused.
  static int Judged(const CLVResponse& reply);

 private:
  std::string name_;
  LVHostID hostId_;
  CLumivaneServer* server_;
};

// The mirrored devices' creator ("Duplane"): the file of a mirrored device is the plug-in's own
// "createDuplaneFile"; the device is one node on each of two or three servers. CreateDevice
// checks the creation parameters, logs in to the partners through server objects of its own
// and makes, node by node, the image file and header, the storage device, the partner
// description, the mirrored device and a clustered target, then the access rules and CHAP
// permissions between the nodes' targets, and starts the first synchronisation on the first
// node. A creation that fails while the partners' server objects are logged in (up to the
// partners' access rules) takes off every partner what it made there; what the first node made
// stays. Blocks its thread for the whole sequence (the synchronisation start waits on the
// process clock).
class LVHAPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
  int CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
  // Runs CreateHADevice; path and name are not used.
  int CreateDevice(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;

  // 0; kRefused with the failure in `reply`; kNotSent when a command of the sequence could not
  // be sent; or the failing result of a partner's server object (its error information set).
  int CreateHADevice(CParameters& builder, CLVResponse& reply);


 private:
  // The sequence over the nodes once the creation's own values passed their checks.
  int CreateOnEveryNode(HACreationRun& run);
  // Takes off each partner whose server object is logged in what the creation made there,
  // newest first; failures are logged, and the creation's reason stays in its reply.
  static void RemoveWhatPartnersHold(HACreationRun& run);
  // The checks and the partners.
  int CheckInitiatorDriver(HACreationRun& run);
  static int ValidateAluaSettings(HACreationRun& run);
  int SetUpPartner(HACreationRun& run, int node);
  static int CheckPartnerInitiatorDriver(HACreationRun& run, int node);
  // Refuses a target name that node `node` lists already (the first node's list read anew).
  int CheckTargetIsFree(HACreationRun& run, int node);
  // Node storage and mirrored devices.
  int CreateFirstNodeImage(HACreationRun& run);
  int CreateFirstNodeImageHeader(HACreationRun& run);
  int AddFirstNodeStorageDevice(HACreationRun& run, std::string* storageName);
  int CreateFirstNodeDevice(HACreationRun& run, const std::string& storageName, std::string* deviceName);
  static int CreatePartnerStorage(HACreationRun& run, int node, std::string* storageName);
  static int CreatePartnerNodeDevice(HACreationRun& run, int node, const std::string& storageName,
                                     std::string* deviceName);
  // Targets, access rules and CHAP permissions.
  int CreateNodeTarget(HACreationRun& run, int node, const std::string& deviceName);
  int AddFirstNodeAccessRule(HACreationRun& run);
  static int AddPartnerAccessRule(HACreationRun& run, int node);
  // With a masking asked for, the partner connection rule and the deny rule of node `node`'s
  // target, on `hostId` before the node's device is made (the target names as they will be);
  // 0 without one.
  static int MaskNodeTarget(HACreationRun& run, int node, const LVHostID& hostId);
  // Takes off every node whose device was not made the rules MaskNodeTarget made there (a node
  // whose device stands keeps them: they guard its target, and a partner's target goes with
  // its rules); failures are logged.
  void RemoveMaskingOfUnmadeNodes(HACreationRun& run);
  int AddFirstNodePermission(HACreationRun& run);
  static int AddPartnerPermission(HACreationRun& run, int node);
  // Partner descriptions and the synchronisation start.
  int PrepareFirstNode(HACreationRun& run, const std::string& storageName);
  static int PreparePartnerNode(HACreationRun& run, int node, const std::string& storageName);
  int StartSynchronization(HACreationRun& run);
};

// The tape libraries' creator ("VTL"): the header file goes as the bag stands, the device as
// "addVTLDevice".
class LVVTLPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
  int CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
  int CreateDevice(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
};

// The log-structured devices' creator ("lsfs"): before the storage is created, its block size
// is checked and the server asked whether the storage may be made.
class LVLSFSPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
  int CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
  // "0", or a leading decimal number that is one of the block sizes the storage takes.
  static bool IsBlockSizeValid(const std::string& value);

 private:
  // Asks "isDDStorageValid" for `dataPath` into `reply` and makes the reply up from its answer:
  // 0 when asked (the reply then says whether to go on), 1 when the question could not be sent.
  int CheckStorage(const std::string& dataPath, CLVResponse& reply) const;
};

}  // namespace lumivanex
