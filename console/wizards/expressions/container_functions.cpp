// The functions that ask the server about storage containers and tape libraries.
#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/reply_response.h"
#include "console/services/log_manager.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "console/wizards/expressions/server_lookup.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr char kDeviceIdParameter[] = "deviceID";
constexpr char kNoDevice[] = "NODEVICE";
constexpr char kNoBarcode[] = "TAPENONE";
constexpr char kUnknownDedupState[] = "256";

// The text of the reply's response/`child` when the reply is OK; nothing otherwise.
std::optional<std::string> ResponseChildText(CLVResponse& reply, const char* child) {
  if (!reply.IsOK()) return std::nullopt;
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply.GetXmlText());
  if (!response.IsValid()) return std::nullopt;
  const xml::XmlElement element = response.GetChild(child);
  if (!element.IsValid()) return std::nullopt;
  return element.GetText();
}

}  // namespace

namespace expression_functions {

std::string GetLKContainerLunsQty(const FunctionCall& call) {
  const std::string path = call.Arg(1);
  CLVResponse reply;
  if (LumivaneFacade::GetLumiPackContainer(CurrentServer(call), &reply, path) != 0 || !reply.IsOK()) {
    return "0";
  }
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply.GetXmlText());
  if (!response.IsValid()) {
    GetLogManager().LogError(0, "Can't parse service response");
    return "0";
  }
  const xml::XmlElement container = response.GetChild("LumiPackContainer");
  const xml::XmlElement& holder = container.IsValid() ? container : response;
  return std::to_string(holder.GetChildren("LUnit").GetCount());
}

std::string GenerateVTLBarCode(const FunctionCall& call) {
  const std::string device = call.Context().GetParameterValue(kDeviceIdParameter);
  if (device.empty()) return kNoDevice;
  const HostID server = CurrentServer(call);
  LVCommandBuilder command("vtlGenBarCode");
  command.AddParam(kDeviceIdParameter, device);
  CLVResponse reply;
  if (!Answered(server, LumivaneFacade::SendCommand(server, &reply, command.GetXml()))) return {};
  return ResponseChildText(reply, "barcode").value_or(kNoBarcode);
}

std::string GetVTLDedupState(const FunctionCall& call) {
  const std::string device = call.Context().GetParameterValue(kDeviceIdParameter);
  const std::string path = call.Optional(1);
  if (device.empty()) return kUnknownDedupState;
  const HostID server = CurrentServer(call);
  LVCommandBuilder command("vtlGetDedupState");
  command.AddParam(kDeviceIdParameter, device);
  command.AddParam("Path", path);
  CLVResponse reply;
  if (!Answered(server, LumivaneFacade::SendCommand(server, &reply, command.GetXml()))) {
    return kUnknownDedupState;
  }
  return ResponseChildText(reply, "state").value_or(kUnknownDedupState);
}

}  // namespace expression_functions
