// The server object's option parameters, and its performance queries of the server, a target
// or a device for the last hour or the last day.
#include <cstdint>
#include <string>

#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/model/performance/server_performance.h"
#include "automation/model/performance/server_performance_descriptor.h"
#include "automation/model/records/reply_body.h"
#include "automation/objects/object_making.h"
#include "automation/objects/performance/performance_record_object.h"
#include "automation/objects/text_out.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace lumivanex {
namespace {

// The channel number of a server's main connection.
constexpr unsigned kMainConnection = 0;
constexpr int64_t kLastHourSeconds = 3600;
constexpr int64_t kLastDaySeconds = 86400;

}  // namespace

HRESULT CLumivaneServer::GetServerParameter(BSTR paramName, BSTR* paramValue) {
  LogEnterLeave trace("CLumivaneServer::GetServerParameter");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!paramValue) return E_POINTER;
  const std::string name = com::ToUtf8(paramName);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Parameter name is empty");
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::GetSrvOptionsParam(hostId_.ToHostID(), &reply, name);
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK()) {
    return ReportServerError(LUMIVANE_ERR_ERROR,
                             std::string("Unable to get value of the server parameter.").append(reply.GetDescription()));
  }
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  const xml::XmlElement value = response.IsValid() ? response.GetChild("Value") : xml::XmlElement();
  *paramValue = nullptr;
  return value.IsValid() ? TextOut(value.GetText(), paramValue) : S_OK;
}

HRESULT CLumivaneServer::SetServerParameter(BSTR paramName, BSTR paramValue) {
  LogEnterLeave trace("CLumivaneServer::SetServerParameter");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string name = com::ToUtf8(paramName);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Parameter name is empty");
  // A null value is the empty text, as everywhere in COM.
  CLVResponse reply(Profile::kAutomation);
  const int sent = LumivaneFacade::SetSrvOptionsParam(hostId_.ToHostID(), &reply, name, com::ToUtf8(paramValue),
                                                      kMainConnection);
  if (sent != LumivaneFacade::kResponseOk) return NotSent(sent, reply);
  if (!reply.IsOK()) {
    return ReportServerError(LUMIVANE_ERR_ERROR,
                             std::string("Unable to Set value of the server parameter.").append(reply.GetDescription()));
  }
  return S_OK;
}

HRESULT CLumivaneServer::QueryServerPerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType,
                                                    LV_PERFORMANCE_TIME_INTERVAL timeInterval,
                                                    IPerformanceRecords** pVal) {
  LogEnterLeave trace("CLumivaneServer::QueryServerPerformanceData");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  return QueryPerformance(counterType, "server", timeInterval, pVal);
}

HRESULT CLumivaneServer::QueryTargetPerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType, BSTR TargetName,
                                                    LV_PERFORMANCE_TIME_INTERVAL timeInterval,
                                                    IPerformanceRecords** pVal) {
  LogEnterLeave trace("CLumivaneServer::QueryTargetPerformanceData");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  const std::string name = com::ToUtf8(TargetName);
  return QueryNamedSource(counterType, name, targetCache_.count(name) != 0,
                          {"Target name is empty.", "Specified target not found.",
                           "Target doesn't support this type of performance counters."},
                          timeInterval, pVal);
}

HRESULT CLumivaneServer::QueryDevicePerformanceData(LV_PERFORMANCE_COUNTER_TYPE counterType, BSTR deviceName,
                                                    LV_PERFORMANCE_TIME_INTERVAL timeInterval,
                                                    IPerformanceRecords** pVal) {
  LogEnterLeave trace("CLumivaneServer::QueryDevicePerformanceData");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!pVal) return E_POINTER;
  const std::string name = com::ToUtf8(deviceName);
  return QueryNamedSource(counterType, name, deviceCache_.count(name) != 0,
                          {"Device name is empty", "Specified device not found.",
                           "Device doesn't support this type of performance counters."},
                          timeInterval, pVal);
}

HRESULT CLumivaneServer::QueryNamedSource(LV_PERFORMANCE_COUNTER_TYPE counterType, const std::string& name,
                                          bool cached, const SourceRefusals& refusals,
                                          LV_PERFORMANCE_TIME_INTERVAL timeInterval, IPerformanceRecords** pVal) {
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, refusals.emptyName);
  if (!cached) return ReportServerError(LUMIVANE_ERR_ERROR, refusals.notFound);
  if (counterType == LV_PERFORMANCE_COUNTER_CPU_AND_RAM) return ReportServerError(LUMIVANE_ERR_ERROR, refusals.unsupported);
  return QueryPerformance(counterType, name, timeInterval, pVal);
}

HRESULT CLumivaneServer::QueryPerformance(LV_PERFORMANCE_COUNTER_TYPE counterType, const std::string& id,
                                          LV_PERFORMANCE_TIME_INTERVAL timeInterval, IPerformanceRecords** pVal) {
  *pVal = nullptr;
  const int64_t end = os::ToUnixSeconds(os::UtcNow());
  const int64_t begin =
      end - (timeInterval == LV_PERFORMANCE_TIME_INTERVAL_LAST_HOUR ? kLastHourSeconds : kLastDaySeconds);
  ServerPerformance performance;
  CLVResponse reply(Profile::kAutomation);
  switch (performance.Query(hostId_.ToHostID(), id, std::to_string(begin), std::to_string(end),
                            counterType == LV_PERFORMANCE_COUNTER_CPU_AND_RAM ? "cpu" : "iops", reply)) {
    case ServerPerformance::Outcome::kSamples:
      return BuildPerformanceRecords(*performance.GetReader(), counterType, pVal);
    case ServerPerformance::Outcome::kUnsendable:
      return NotSent(LumivaneFacade::kResponseRefused, reply);
    case ServerPerformance::Outcome::kNotSent:
      return ConnectionLost();
    case ServerPerformance::Outcome::kRefusedReply:
      return ServerRefused(reply);
    case ServerPerformance::Outcome::kBadHeader:
      break;
  }
  const ServerPerformanceReceiver& refused = performance.receiver();
  return ReportServerError(LUMIVANE_ERR_ERROR,
                           std::string("The performance reply is refused: it announces ")
                               .append(std::to_string(refused.GetAnnouncedRecords()))
                               .append(" records of counter type ")
                               .append(std::to_string(refused.GetCounterType()))
                               .append(" in ")
                               .append(std::to_string(refused.GetPayloadSize()))
                               .append(" bytes."));
}

HRESULT CLumivaneServer::BuildPerformanceRecords(const IServerPerformanceReader& reader,
                                                 LV_PERFORMANCE_COUNTER_TYPE counterType,
                                                 IPerformanceRecords** pVal) {
  com::Ptr<com::Instance<CPerformanceRecords>> records;
  if (const HRESULT hr = MakeObject(&records); FAILED(hr)) return hr;
  const int32_t count = reader.GetRecordsCount();
  for (int32_t i = 0; i < count; ++i) {
    SharedPtr<ServerPerformanceDescriptor> sample(new ServerPerformanceDescriptor);
    reader.GetRecord(i, *sample.Get());
    if (counterType == LV_PERFORMANCE_COUNTER_IOPS) sample->ClearBandwidth();
    if (counterType == LV_PERFORMANCE_COUNTER_BANDWIDTH) sample->ClearIOPS();
    com::Ptr<com::Instance<CPerformanceRecord>> record;
    if (FAILED(MakeObject(&record))) continue;
    record->SetRecord(sample);
    records->Add(static_cast<IDispatch*>(record.get()));
  }
  return HandOut(records, pVal);
}

}  // namespace lumivanex
