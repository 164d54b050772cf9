// A backup server's messages are outside input: whatever a payload holds (short, oversized,
// lying counts), the model's readers keep to the payload and answer from what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/backup/client/client_entries.h"
#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/model/brevisk_log_receiver.h"
#include "console/backup/model/hypervisor.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"

namespace {

// Every message a receiver reads, by the first byte of the input.
constexpr uint32_t kCodes[] = {OSQ_STORAGE_INFO,     OSQ_STORAGE_VOLUMES_INFO,
                               OSQ_STORAGE_ARCHIVES, OSQ_STATUS_MSG,
                               OSQ_CLIENT_INFO,      OSQ_CLIENT_VHOST_INFO,
                               OSQ_CLIENT_LOGS,      OSQ_STORAGE_ATTACH_LV_TARGET_RESULT};
// The commands the messages answer, by the second byte.
constexpr uint32_t kCommands[] = {OSQ_STORAGE_CREATE_POOL, OSQ_STORAGE_GET_VOLUMES,
                                  OSQ_CLIENT_GET_LOGS, OSQ_CLIENT_GET_INFO};

// Reads the stored archives and their increments back through their getters, so that a fault in
// what a message left behind shows up as well as one in Notify itself. A missing list counts as 0.
std::size_t Touch(const SharedPtr<ArchiveList>& archives) {
  std::size_t seen = 0;
  if (archives.Get() == nullptr) return seen;
  for (const SharedPtr<Archive>& archive : *archives) {
    // The mask lets a number taken from the payload add at most 1 to the sum.
    seen += archive->GetKey().size() + archive->GetHostName().size() +
            static_cast<std::size_t>(archive->GetLastIncrementNumber() & 1);
    const SharedPtr<ArchiveList> increments = archive->GetIncrements();
    for (const SharedPtr<Archive>& increment : *increments) seen += increment->GetKey().size();
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes are needed to choose the message and the command; the payload after them may be
  // empty.
  if (size < 2) return 0;
  // The remainder maps any byte to an entry: with 8 codes, byte 9 picks index 1,
  // OSQ_STORAGE_VOLUMES_INFO.
  const uint32_t code = kCodes[data[0] % std::size(kCodes)];
  const uint32_t commandCode = kCommands[data[1] % std::size(kCommands)];
  const uint8_t* payload = data + 2;
  const uint32_t payloadSize = static_cast<uint32_t>(size - 2);

  const SharedPtr<QuarlenCommand> command(new QuarlenCommand());
  command->SetCode(commandCode);
  BACKUP_SERVER_CLIENT_INFO client;
  // The same payload also fills the client and server entries, so the receivers start from fields
  // with arbitrary content.
  client.Assign(backup_wire::View(payload, payloadSize));
  BackupServerListEntry server;
  server.Assign(backup_wire::View(payload, payloadSize));

  StoragePoolInfo pool(client, 1, 2);
  pool.Notify(code, 0, 0, payload, payloadSize, command);
  // The second delivery runs on the state left by the first and carries no command, which covers
  // handling with an empty pointer.
  pool.Notify(code, 0, 0, payload, payloadSize, SharedPtr<QuarlenCommand>());
  std::size_t seen =
      pool.GetVolumesText("#", "|").size() + pool.GetName().size() + Touch(pool.GetArchives());

  Hypervisor hypervisor(server, client);
  // The code may be one that this receiver does not handle; it then ends in the default case and
  // the getters read an unfilled object.
  hypervisor.Notify(code, 0, 0, payload, payloadSize, command);
  seen += hypervisor.GetVolumesText("#", "|").size() + hypervisor.GetServerName().size();
  const SharedPtr<VirtualMachineList> machines = hypervisor.GetVirtualMachines();
  // GetVirtualMachines returns a list even when no machine was stored, so it is dereferenced
  // without a check.
  for (const SharedPtr<VirtualHostInfo>& machine : *machines) {
    seen += machine->GetFullName().size() + (machine->IsSupported() ? 1 : 0);
  }

  BreviskLogReceiver logs;
  logs.Notify(code, 0, 0, payload, payloadSize, command);
  seen += logs.GetSize();

  tagPAIREDPERFINFO jobRecord;
  // The job record is read straight from the payload, whatever message code was chosen.
  jobRecord.Assign(backup_wire::View(payload, payloadSize));
  const JobInfo job(jobRecord, client);
  seen += job.GetMachineName().size() + static_cast<std::size_t>(job.GetPercent() & 1);
  // Making the result depend on the sum gives the reads above a use, so they are not dropped as
  // dead code.
  return seen == SIZE_MAX ? 1 : 0;
}
