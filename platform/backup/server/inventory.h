#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the local backup server keeps: its console login, its agents with their Hyper-V and ESX
// hosts and their machines, its storage pools with their archives, and the targets attached to
// pools. It lives in DIR/inventory, a text file of tab-separated lines that tests write and that
// the server rewrites whole (through a new file moved over the old one) after every change, so
// a restart on DIR finds what it was told:
//
//   login     NAME  PASSWORD
//   agent     ID    online|offline
//   hyperv    AGENT NAME  HOST
//   esx       AGENT NAME  HOST
//   machine   HOST  NAME  [STATE]      (a machine of the Hyper-V or ESX host of that HOST; its
//                                        id is its name, its state 2 running unless given)
//   esxlogin  HOST  LOGIN  PASSWORD    (the login an ESX host of that address accepts)
//   job       AGENT ID  KIND  MACHINE  (a job the agent runs; KIND the job record's, up to 2
//             a backup)
//             [STATUS SIZE DONE TOTAL PERIODICAL LASTRUN LASTFINISH NEXTRUN]
//                                      (its state as the record carries it: the status byte, the
//                                       machine's size and the bytes done and in all, 1 for a
//                                       periodical job, the times as YYYY-MM-DDTHH:MM or "-")
//   pool      ID    online|offline  STATE  NAME  PATH
//   archive   POOL  MACHINE  KEY  PATH
//   attached  POOL  ADDRESS  PORT  TARGET
//
// Lines that begin with "#" and empty lines are skipped; any other line that does not read is
// an error named with its line number. A plain value; its owner guards it.
struct Inventory {
  struct Host {
    uint32_t agent = 0;
    bool esx = false;
    std::string name;
    std::string host;
  };
  struct Pool {
    uint32_t id = 0;
    bool online = true;
    uint32_t state = 0;
    std::string name;
    std::string path;
  };
  struct Archive {
    uint32_t pool = 0;
    std::string machine;
    std::string key;
    std::string path;
  };
  struct Machine {
    std::string host;
    std::string name;
    uint32_t state = 2;
  };
  struct EsxLogin {
    std::string host;
    std::string login;
    std::string password;
  };
  // A time of a job's record, to the minute; all 0 for none.
  struct JobTime {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool operator==(const JobTime&) const = default;
  };
  struct Job {
    uint32_t agent = 0;
    uint32_t id = 0;
    uint32_t kind = 0;
    std::string machine;
    bool detailed = false;  // the line gave the state below
    uint32_t status = 0;
    uint64_t size = 0;
    uint64_t done = 0;
    uint64_t total = 0;
    bool periodical = false;
    JobTime lastRun = {}, lastFinish = {}, nextRun = {};
  };
  struct Attachment {
    uint32_t pool = 0;
    std::string address;
    uint32_t port = 0;
    std::string target;
  };
  struct Agent {
    uint32_t id = 0;
    bool online = true;
  };

  std::string login = "admin";
  std::string password = "admin";
  std::vector<Agent> agents;
  std::vector<Host> hosts;
  std::vector<Machine> machines;
  std::vector<Pool> pools;
  std::vector<Archive> archives;
  std::vector<Attachment> attachments;
  std::vector<EsxLogin> esxLogins;
  std::vector<Job> jobs;

  // The inventory of `path`; a missing file gives the empty inventory with the default login.
  // Nothing, with `error` naming the line or the reason, for a file that does not read or is no
  // regular file.
  static std::optional<Inventory> Load(const std::string& path, std::string* error);
  // Writes the whole inventory to `path`; false when it could not be written.
  bool Save(const std::string& path) const;

  Pool* FindPool(uint32_t id);
  bool HasAgent(uint32_t id) const;
  bool IsAgentOnline(uint32_t id) const;
  // The host of `agent` at `address` of that kind; null when there is none.
  Host* FindHost(uint32_t agent, bool esx, const std::string& address);
  // The machine of that name on one of the agent's hosts; null when there is none.
  Machine* FindMachine(uint32_t agent, const std::string& name);
};
