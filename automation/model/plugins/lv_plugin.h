// The plug-in objects of a server: one per device plug-in the server lists, through which the
// server object creates that plug-in's files and devices. The server's plug-in table holds them.
// So far they carry what they are made with; creating files and devices comes with the
// creators' own work.
#pragma once

#include <string>
#include <utility>

#include "automation/model/servers/lv_host_id.h"

namespace lumivanex {

class CLumivaneServer;

class LVPlugin {
 public:
  // `server` is the server object that owns the plug-in table (not owned, outlives it).
  LVPlugin(std::string name, const LVHostID& hostId, CLumivaneServer* server)
      : name_(std::move(name)), hostId_(hostId), server_(server) {}
  LVPlugin(const LVPlugin&) = delete;
  LVPlugin& operator=(const LVPlugin&) = delete;
  virtual ~LVPlugin();

  const std::string& GetName() const { return name_; }
  const LVHostID& GetHostID() const { return hostId_; }
  CLumivaneServer* GetServer() const { return server_; }

 private:
  std::string name_;
  LVHostID hostId_;
  CLumivaneServer* server_;
};

// The mirrored devices' ("Duplane"), the tape libraries' ("VTL") and the log-structured
// devices' ("lsfs") creators.
class LVHAPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
};

class LVVTLPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
};

class LVLSFSPlugin : public LVPlugin {
 public:
  using LVPlugin::LVPlugin;
};

}  // namespace lumivanex
