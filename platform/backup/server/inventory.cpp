#include "platform/backup/server/inventory.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool Number(const std::string& text, uint32_t* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

bool Number64(const std::string& text, uint64_t* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// "YYYY-MM-DDTHH:MM", or "-" for no time.
bool Time(const std::string& text, Inventory::JobTime* time) {
  *time = Inventory::JobTime{};
  if (text == "-") return true;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0;
  char end = 0;
  if (text.size() != 16 ||
      std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u%c", &year, &month, &day, &hour, &minute, &end) != 5) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return false;
  *time = {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
           static_cast<uint16_t>(hour), static_cast<uint16_t>(minute)};
  return true;
}

std::string TimeText(const Inventory::JobTime& time) {
  if (time == Inventory::JobTime{}) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u", time.year, time.month, time.day, time.hour, time.minute);
  return text;
}

bool Online(const std::string& text, bool* online) {
  if (text != "online" && text != "offline") return false;
  *online = text == "online";
  return true;
}

// One line into the inventory; false when it does not read.
bool Read(const std::vector<std::string>& f, Inventory& inventory) {
  const std::string& kind = f[0];
  if (kind == "login" && f.size() == 3) {
    inventory.login = f[1];
    inventory.password = f[2];
    return true;
  }
  if (kind == "agent" && f.size() == 3) {
    Inventory::Agent agent;
    if (!Number(f[1], &agent.id) || !Online(f[2], &agent.online)) return false;
    inventory.agents.push_back(agent);
    return true;
  }
  if ((kind == "hyperv" || kind == "esx") && f.size() == 4) {
    Inventory::Host host{0, kind == "esx", f[2], f[3]};
    if (!Number(f[1], &host.agent)) return false;
    inventory.hosts.push_back(host);
    return true;
  }
  if (kind == "machine" && (f.size() == 3 || f.size() == 4)) {
    Inventory::Machine machine{f[1], f[2]};
    if (f.size() == 4 && !Number(f[3], &machine.state)) return false;
    inventory.machines.push_back(machine);
    return true;
  }
  if (kind == "esxlogin" && f.size() == 4) {
    inventory.esxLogins.push_back({f[1], f[2], f[3]});
    return true;
  }
  if (kind == "job" && (f.size() == 5 || f.size() == 13)) {
    Inventory::Job job;
    if (!Number(f[1], &job.agent) || !Number(f[2], &job.id) || !Number(f[3], &job.kind)) return false;
    job.machine = f[4];
    if (f.size() == 13) {
      uint32_t periodical = 0;
      job.detailed = true;
      if (!Number(f[5], &job.status) || job.status > 255 || !Number64(f[6], &job.size) ||
          !Number64(f[7], &job.done) || !Number64(f[8], &job.total) || !Number(f[9], &periodical) ||
          periodical > 1 || !Time(f[10], &job.lastRun) || !Time(f[11], &job.lastFinish) ||
          !Time(f[12], &job.nextRun)) {
        return false;
      }
      job.periodical = periodical == 1;
    }
    inventory.jobs.push_back(job);
    return true;
  }
  if (kind == "pool" && f.size() == 6) {
    Inventory::Pool pool;
    if (!Number(f[1], &pool.id) || !Online(f[2], &pool.online) || !Number(f[3], &pool.state)) {
      return false;
    }
    pool.name = f[4];
    pool.path = f[5];
    inventory.pools.push_back(pool);
    return true;
  }
  if (kind == "archive" && f.size() == 5) {
    Inventory::Archive archive{0, f[2], f[3], f[4]};
    if (!Number(f[1], &archive.pool)) return false;
    inventory.archives.push_back(archive);
    return true;
  }
  if (kind == "attached" && f.size() == 5) {
    Inventory::Attachment attachment{0, f[2], 0, f[4]};
    if (!Number(f[1], &attachment.pool) || !Number(f[3], &attachment.port)) return false;
    inventory.attachments.push_back(attachment);
    return true;
  }
  return false;
}

}  // namespace

std::optional<Inventory> Inventory::Load(const std::string& path, std::string* error) {
  Inventory inventory;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return inventory;  // none yet: the default login
  if (!S_ISREG(status.st_mode)) {
    *error = path + ": not a regular file";
    return std::nullopt;
  }
  std::ifstream file(path);
  if (!file) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!Read(Fields(line), inventory)) {
      *error = path + ":" + std::to_string(number) + ": not an inventory line";
      return std::nullopt;
    }
  }
  return inventory;
}

bool Inventory::Save(const std::string& path) const {
  std::ostringstream text;
  text << "login\t" << login << '\t' << password << '\n';
  for (const Agent& agent : agents) {
    text << "agent\t" << agent.id << '\t' << (agent.online ? "online" : "offline") << '\n';
  }
  for (const Host& host : hosts) {
    text << (host.esx ? "esx\t" : "hyperv\t") << host.agent << '\t' << host.name << '\t'
         << host.host << '\n';
  }
  for (const Machine& machine : machines) {
    text << "machine\t" << machine.host << '\t' << machine.name << '\t' << machine.state << '\n';
  }
  for (const EsxLogin& esx : esxLogins) {
    text << "esxlogin\t" << esx.host << '\t' << esx.login << '\t' << esx.password << '\n';
  }
  for (const Job& job : jobs) {
    text << "job\t" << job.agent << '\t' << job.id << '\t' << job.kind << '\t' << job.machine;
    if (job.detailed) {
      text << '\t' << job.status << '\t' << job.size << '\t' << job.done << '\t' << job.total << '\t'
           << (job.periodical ? 1 : 0) << '\t' << TimeText(job.lastRun) << '\t' << TimeText(job.lastFinish) << '\t'
           << TimeText(job.nextRun);
    }
    text << '\n';
  }
  for (const Pool& pool : pools) {
    text << "pool\t" << pool.id << '\t' << (pool.online ? "online" : "offline") << '\t'
         << pool.state << '\t' << pool.name << '\t' << pool.path << '\n';
  }
  for (const Archive& archive : archives) {
    text << "archive\t" << archive.pool << '\t' << archive.machine << '\t' << archive.key << '\t'
         << archive.path << '\n';
  }
  for (const Attachment& attachment : attachments) {
    text << "attached\t" << attachment.pool << '\t' << attachment.address << '\t'
         << attachment.port << '\t' << attachment.target << '\n';
  }
  const std::string written = path + ".new";
  std::ofstream file(written, std::ios::trunc);
  file << text.str();
  file.close();
  return file && std::rename(written.c_str(), path.c_str()) == 0;
}

Inventory::Pool* Inventory::FindPool(uint32_t id) {
  for (Pool& pool : pools) {
    if (pool.id == id) return &pool;
  }
  return nullptr;
}

bool Inventory::HasAgent(uint32_t id) const {
  for (const Agent& agent : agents) {
    if (agent.id == id) return true;
  }
  return false;
}

bool Inventory::IsAgentOnline(uint32_t id) const {
  for (const Agent& agent : agents) {
    if (agent.id == id) return agent.online;
  }
  return false;
}

Inventory::Host* Inventory::FindHost(uint32_t agent, bool esx, const std::string& address) {
  for (Host& host : hosts) {
    if (host.agent == agent && host.esx == esx && host.host == address) return &host;
  }
  return nullptr;
}

Inventory::Machine* Inventory::FindMachine(uint32_t agent, const std::string& name) {
  for (Machine& machine : machines) {
    if (machine.name != name) continue;
    for (const Host& host : hosts) {
      if (host.agent == agent && host.host == machine.host) return &machine;
    }
  }
  return nullptr;
}
