// The facade's commands to one agent: its job statistics, starting and stopping jobs, cloning
// and controlling its virtual machines, and fetching its log.
#include "console/backup/client/facade/backup_facade.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/job_parameters.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/brevisk_log_receiver.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/virtual_host_info.h"

using namespace backup_blocking;

namespace {

// The plain blocking pattern: status 0 and 0 after any answer; the receiver leaves the result.
EQuarlenResponse SendAnswered(const SharedPtr<QuarlenCommand>& command,
                              const SharedPtr<QuarlenResponse>& response) {
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

}  // namespace

EQuarlenResponse BackupFacade::GetClientStatistics(const SharedPtr<BackupServer>& server,
                                                   const SharedPtr<AgentInfo>& agent,
                                                   const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || agent.Get() == nullptr) return Refuse(response, kNoServer);
  return SendAnswered(Build(&response, OSQ_CLIENT_GET_STAT, agent,
                            ServerAddressing(*server, agent->GetClientID())),
                      response);
}

EQuarlenResponse BackupFacade::StopJob(const SharedPtr<BackupServer>& server,
                                       const SharedPtr<AgentInfo>& agent,
                                       const SharedPtr<JobInfo>& job,
                                       const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || agent.Get() == nullptr || job.Get() == nullptr) {
    return Refuse(response, kNoServer);
  }
  const std::vector<uint8_t> request = backup_requests::StopJobRequest(job->GetID());
  return SendAnswered(Build(&response, OSQ_CLIENT_STOP_JOB, agent,
                            ServerAddressing(*server, agent->GetClientID()), request),
                      response);
}

EQuarlenResponse BackupFacade::StartJob(const SharedPtr<BackupServer>& server,
                                        const _JOBPARAMS& job, uint32_t agentId,
                                        const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  return SendAnswered(
      Build(&response, OSQ_CLIENT_START_JOB, server, ServerAddressing(*server, agentId), job.View()),
      response);
}

EQuarlenResponse BackupFacade::CloneMachine(const SharedPtr<BackupServer>& server,
                                            const SharedPtr<VirtualHostInfo>& machine,
                                            bool startAfterClone,
                                            const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return Refuse(response, kNoServer);
  const backup_jobs::BuiltJob job = backup_jobs::Clone(*machine, startAfterClone);
  if (!job.record) return Refuse(response, job.error);
  return StartJob(server, *job.record, job.agent, response);
}

EQuarlenResponse BackupFacade::ControlMachine(const SharedPtr<BackupServer>& server,
                                              const SharedPtr<VirtualHostInfo>& machine,
                                              VirtualHostInfo::VirtualMachineAction action,
                                              const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return Refuse(response, kNoServer);
  const std::string esxAddress = machine->GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned
                                     ? machine->GetHostID().GetIPAddressText()
                                     : std::string();
  const std::optional<backup_requests::MachineControlRequest> request =
      backup_requests::MachineControlRequest::Make(machine->GetMachineID(), action, esxAddress);
  if (!request) {
    return Refuse(response, backup_requests::TooLongMessage("machine's id or ESX address", 63));
  }
  return SendAnswered(Build(&response, OSQ_CLIENT_VM_CONTROL, server,
                            ServerAddressing(*server, machine->GetAgentID()), request->View()),
                      response);
}

EQuarlenResponse BackupFacade::GetClientLogs(const SharedPtr<BackupServer>& server,
                                             uint32_t clientId,
                                             const SharedPtr<BreviskLogReceiver>& receiver,
                                             const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr || receiver.Get() == nullptr) return Refuse(response, kNoServer);
  return SendAnswered(
      Build(&response, OSQ_CLIENT_GET_LOGS, receiver, ServerAddressing(*server, clientId)),
      response);
}
