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
  int Send(const CParameters& bag, CLVResponse& reply) const;
  // The judgement of a creation reply: 0 when OK without failure mark, else kRefused.
  static int Judged(const CLVResponse& reply);

 private:
  std::string name_;
  LVHostID hostId_;
  CLumivaneServer* server_;
};

// The mirrored devices' creator ("Duplane"): the file of a mirrored device is the plug-in's own
// "createDuplaneFile". Creating the mirrored device itself on two or three servers comes with
// the mirrored-device creation; until then CreateDevice refuses with a made-up reply saying so.
class LVHAPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
  int CreateImage(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
  int CreateDevice(const std::string& path, const std::string& name, CParameters& bag, CLVResponse& reply) override;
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
