// The facade's commands on storage pools and the objects stored in them.
#include <optional>
#include <vector>

#include "console/backup/client/command_codes.h"
#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/request_records.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"

using namespace backup_blocking;

namespace {

constexpr char kNoPool[] = "No storage pool was given.";

Addressing PoolAddressing(const StoragePoolInfo& pool) {
  return Addressing{pool.GetConnection(), pool.GetSessionID(), pool.GetClientID()};
}

// One command to a pool; status 0 and 0 after any answer (the result is the receiver's).
EQuarlenResponse RunPoolCommand(const SharedPtr<StoragePoolInfo>& pool, uint32_t code,
                                const Addressing& addressing, std::span<const uint8_t> payload,
                                const SharedPtr<QuarlenResponse>& response) {
  const SharedPtr<QuarlenCommand> command = Build(&response, code, pool, addressing, payload);
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

}  // namespace

EQuarlenResponse BackupFacade::CreateStoragePool(const SharedPtr<StoragePoolInfo>& pool,
                                                 const _ROOTINFO& record,
                                                 const SharedPtr<QuarlenResponse>& response) {
  if (pool.Get() == nullptr) return Refuse(response, kNoPool);
  return RunPoolCommand(pool, OSQ_STORAGE_CREATE_POOL, PoolAddressing(*pool), record.View(),
                        response);
}

EQuarlenResponse BackupFacade::ClearStoragePool(const SharedPtr<StoragePoolInfo>& pool,
                                                const SharedPtr<QuarlenResponse>& response) {
  if (pool.Get() == nullptr) return Refuse(response, kNoPool);
  return RunPoolCommand(pool, OSQ_STORAGE_CLEAR_POOL, PoolAddressing(*pool), {}, response);
}

EQuarlenResponse BackupFacade::GetStoragePoolVolumes(const SharedPtr<BackupServer>& server,
                                                     const SharedPtr<StoragePoolInfo>& pool,
                                                     const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  if (pool.Get() == nullptr) return Refuse(response, kNoPool);
  return RunPoolCommand(pool, OSQ_STORAGE_GET_VOLUMES,
                        ServerAddressing(*server, pool->GetClientID()), {}, response);
}

EQuarlenResponse BackupFacade::DeleteObject(const SharedPtr<BackupServer>& server,
                                            uint32_t targetId, const std::string& path,
                                            const SharedPtr<QuarlenResponse>& response) {
  if (server.Get() == nullptr) return Refuse(response, kNoServer);
  const std::optional<std::vector<uint8_t>> payload = backup_requests::ObjectPath(path);
  if (!payload) return Refuse(response, "The object's path is no text and was not sent.");
  const SharedPtr<QuarlenCommand> command = Build(&response, OSQ_STORAGE_DELETE_OBJECT, server,
                                                  ServerAddressing(*server, targetId), *payload);
  const Outcome outcome = SendAndWait(command);
  if (outcome != Outcome::kAnswered) return FailWith(response, outcome);
  return AnsweredBySucceeded(response);
}

EQuarlenResponse BackupFacade::AttachTarget(const SharedPtr<StoragePoolInfo>& pool,
                                            const AttachTargetRequest& request,
                                            const SharedPtr<QuarlenResponse>& response) {
  if (pool.Get() == nullptr) return Refuse(response, kNoPool);
  return RunPoolCommand(pool, OSQ_STORAGE_ATTACH_LV_TARGET, PoolAddressing(*pool), request.View(),
                        response);
}
