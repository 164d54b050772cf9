#include "automation/model/plugins/lv_plugin.h"

#include <cstdlib>

#include "automation/core/log/library_log.h"
#include "automation/objects/parameters/parameters_object.h"
#include "control_client/facade/facade.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"

namespace lumivanex {
namespace {

constexpr char kBlockSizeRefusal[] =
    "Incorrect block size! Possible values: 0(auto), 512, 4096, 8192, 16384, 32768, 65536, 131072, 262144";
constexpr long kBlockSizes[] = {512, 4096, 8192, 16384, 32768, 65536, 131072, 262144};

// A reply a creator makes up itself: status 200, the error flag as given, `description`.
void MadeUp(CLVResponse& reply, bool failed, const std::string& description) {
  reply.SetResult(200, failed, description);
}

}  // namespace

LVPlugin::~LVPlugin() = default;

int LVPlugin::SendTo(const LVHostID& hostId, const CParameters& bag, CLVResponse& reply) {
  std::string text;
  try {
    text = bag.GetCommandText();
  } catch (const CommandRefused&) {
    return 1;
  }
  return LumivaneFacade::SendCommand(hostId.ToHostID(), &reply, text) == LumivaneFacade::kResponseOk ? 0 : 1;
}

int LVPlugin::Judged(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded() ? 0 : kRefused; }

int LVPlugin::CreateImage(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  reply.SetResultKey("CreateImage");
  return Send(bag, reply);
}

int LVPlugin::CreateDevice(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  bag.SetCommandName("add");
  if (Send(bag, reply) != 0) return kNotSent;
  return Judged(reply);
}

int LVPlugin::Execute(int, CParameters& bag, CLVResponse& reply) { return Send(bag, reply); }

int LVVTLPlugin::CreateImage(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  return Send(bag, reply);
}

int LVVTLPlugin::CreateDevice(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  bag.SetCommandName("addVTLDevice");
  if (Send(bag, reply) != 0) return kNotSent;
  return Judged(reply);
}

bool LVLSFSPlugin::IsBlockSizeValid(const std::string& value) {
  if (value == "0") return true;
  if (value.empty() || value[0] < '0' || value[0] > '9') return false;
  const long size = std::strtol(value.c_str(), nullptr, 10);
  for (long allowed : kBlockSizes) {
    if (size == allowed) return true;
  }
  return false;
}

int LVLSFSPlugin::CheckStorage(const std::string& dataPath, CLVResponse& reply) const {
  com::Ptr<com::Instance<CParameters>> question;
  if (FAILED(CParameters::Make(&question))) {
    LogManager::Instance().LogError(0, "Error creation Object %s", "CParamters");
    return 1;
  }
  question->SetCommandName("isDDStorageValid");
  question->AppendParam("DataPath", dataPath);
  question->AppendParam("CheckExisting", "no");
  question->AppendParam("pluginname", GetName());
  reply.SetResultKey("IsStorageValid");
  if (Send(*question.get(), reply) != 0) return 1;
  const bool valid = ParseBool(reply.GetResultValue(), false);
  MadeUp(reply, !valid, valid ? "" : "Storage already exists!");
  return 0;
}

int LVLSFSPlugin::CreateImage(const std::string&, const std::string&, CParameters& bag, CLVResponse& reply) {
  reply.SetResultKey("CreateDDStorage");
  if (bag.GetParamValue("DefferedCreation").empty()) {
    bag.RemoveParam("DefferedCreation");
    bag.AppendParam("DefferedCreation", "yes");
  }
  if (!IsBlockSizeValid(bag.GetParamValue("BlockSize"))) {
    MadeUp(reply, true, kBlockSizeRefusal);
    return 0;
  }
  const int checked = CheckStorage(bag.GetParamValue("DataPath"), reply);
  if (checked != 0 || !reply.IsOK() || !reply.IsSucceeded()) return checked;
  reply.Reset();
  reply.SetResultKey("CreateDDStorage");
  return Send(bag, reply);
}

}  // namespace lumivanex
