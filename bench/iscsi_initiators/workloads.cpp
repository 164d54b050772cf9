#include "bench/iscsi_initiators/workloads.h"

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/iscsi/testing/carrowend_library.h"
#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/os/sync.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using initiator::testing::ScsiCommand;
constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:bench";

// The next LBA of a load, cycling through the LUN in requests of `request_blocks`, or at random
// places aligned to them.
class Cursor {
 public:
  explicit Cursor(uint64_t blocks, uint32_t request_blocks = kRequestBlocks, bool random = false)
      : request_blocks_(request_blocks),
        slots_(std::max<uint64_t>(blocks / request_blocks, 1)),
        random_(random) {}
  uint64_t Next() {
    const uint64_t n = next_++;
    // A multiplicative hash spreads the turns over the slots without a shared generator.
    const uint64_t slot = random_ ? (n * 0x9E3779B97F4A7C15ull >> 17) % slots_ : n % slots_;
    return slot * request_blocks_;
  }

 private:
  uint32_t request_blocks_;
  uint64_t slots_;
  bool random_;
  std::atomic<uint64_t> next_{0};
};

void MakeRequest(const LoadSettings& settings, Cursor& cursor, ScsiCommand* command) {
  if (settings.write) {
    initiator::testing::MakeWrite(command, cursor.Next(), kRequestBlocks, 0xA5);
  } else {
    initiator::testing::MakeRead(command, cursor.Next(), kRequestBlocks);
  }
}

// Counts completions and tells the load when its measured window is over.
class Window {
 public:
  explicit Window(uint32_t seconds) : end_(Clock::now() + std::chrono::seconds(seconds)) {}
  bool Open() const { return Clock::now() < end_; }
  // Whether requests still unanswered this long after the window closed are given up on: a
  // target that died leaves them unanswered for good.
  bool Overdue() const { return Clock::now() > end_ + kAnswerGrace; }
  void Count() { ++done_; }
  double PerSecond(uint32_t seconds) const { return double(done_) / seconds; }

 private:
  static constexpr std::chrono::seconds kAnswerGrace{30};
  Clock::time_point end_;
  std::atomic<uint64_t> done_{0};
};

// One request slot of the Carrowend load: sent again from its own completion.
struct CarrowendSlot {
  ScsiCommand command;
  CarrowendRequest* request = nullptr;
  struct CarrowendLoad* load = nullptr;
};

struct CarrowendLoad {
  initiator::testing::CarrowendLibrary library;
  CarrowendSession* session = nullptr;
  os::RecursiveMutex lock;
  const LoadSettings* settings = nullptr;
  Cursor* cursor = nullptr;
  Window* window = nullptr;
  std::atomic<uint32_t> failures{0};

  static void Completed(void* context, uint32_t status) {
    auto* slot = static_cast<CarrowendSlot*>(context);
    CarrowendLoad& load = *slot->load;
    if (status != 0 || slot->command.request.ScsiStatus != 0) ++load.failures;
    if (!load.window->Open()) return;
    load.window->Count();
    MakeRequest(*load.settings, *load.cursor, &slot->command);
    uint32_t wake = 0;
    if (load.library.SendCommand(load.session, slot->request, 10000, &wake, &load.lock) != 0) ++load.failures;
  }
};

}  // namespace

double CarrowendIops(const LoadSettings& settings, std::string* error) {
  CarrowendLoad load;
  if (load.library.Load() != os::kErrorSuccess) {
    *error = "cannot load Carrowend: " + load.library.error_text();
    return 0;
  }
  load.session = load.library.CreateSession(kInitiator, settings.target.c_str());
  if (const uint32_t mounted = load.library.MountTarget(load.session, "0.0.0.0", settings.address.c_str(),
                                                        settings.port, &load.lock);
      mounted != 0) {
    *error = "Carrowend could not mount '" + settings.target + "': error " + std::to_string(mounted);
    load.library.DestroySession(load.session);
    return 0;
  }
  Cursor cursor(settings.blocks);
  Window window(settings.seconds);
  load.settings = &settings;
  load.cursor = &cursor;
  load.window = &window;
  std::vector<std::unique_ptr<CarrowendSlot>> slots;
  for (uint32_t n = 0; n < settings.in_flight; ++n) {
    auto slot = std::make_unique<CarrowendSlot>();
    slot->load = &load;
    MakeRequest(settings, cursor, &slot->command);
    slot->request = load.library.CreateRequest(&slot->command.request, CarrowendLoad::Completed, slot.get());
    uint32_t wake = 0;
    load.library.SendCommand(load.session, slot->request, 10000, &wake, &load.lock);
    slots.push_back(std::move(slot));
  }
  // This thread is the dispatcher, until the window has closed and every request is back.
  while (window.Open() || load.library.RequestsCount(load.session) > 0) {
    if (load.library.DispatchEvents(load.session, &load.lock) != 0) break;
  }
  for (auto& slot : slots) load.library.ReleaseRequest(slot->request);
  load.library.UnmountTarget(load.session, 1);
  if (load.failures > 0) *error = "Carrowend: " + std::to_string(load.failures) + " requests failed";
  return load.failures > 0 ? 0 : window.PerSecond(settings.seconds);
}

double InitiatorServiceIops(const LoadSettings& settings, const std::string& state_folder, std::string* error) {
  initiator::testing::InitiatorServiceLibrary service;
  if (service.Load() != os::kErrorSuccess) {
    *error = "cannot load the initiator service: " + service.error_text();
    return 0;
  }
  if (const uint32_t started = service.Start(state_folder.c_str()); started != 0) {
    *error = "the initiator service did not start: error " + std::to_string(started);
    return 0;
  }
  const auto portal = initiator::testing::PortalRecord(settings.address, settings.port);
  initiator::service::UniqueId session{}, connection{};
  uint32_t result = service.LoginTarget(settings.target.c_str(), 0, nullptr, initiator::service::kAllInitiatorPorts,
                                        &portal, 0, nullptr, nullptr, 0, nullptr, 0, &session, &connection);
  initiator::service::DeviceOnSession device{};
  uint32_t count = 1;
  initiator::service::ScsiPort* port = nullptr;
  if (result == 0) result = service.GetDevicesForSession(&session, &count, &device);
  if (result == 0 && count == 0) result = os::kErrorNotFound;
  if (result == 0) result = service.OpenScsiPort(device.Address.PortNumber, &port);
  if (result != 0) {
    *error = "the initiator service could not reach '" + settings.target + "': error " + std::to_string(result);
    service.Stop();
    return 0;
  }
  Cursor cursor(settings.blocks);
  Window window(settings.seconds);
  std::atomic<uint32_t> failures{0};
  std::vector<std::thread> senders;
  // The pass-through is synchronous: one thread per request in flight.
  for (uint32_t n = 0; n < settings.in_flight; ++n) {
    senders.emplace_back([&] {
      ScsiCommand command;
      while (window.Open()) {
        MakeRequest(settings, cursor, &command);
        uint32_t returned = 0;
        if (service.ScsiPassThrough(port, &command.request, sizeof command.request, sizeof command.request,
                                    &returned) != 0 ||
            command.request.ScsiStatus != 0) {
          ++failures;
        }
        if (window.Open()) window.Count();
      }
    });
  }
  for (auto& sender : senders) sender.join();
  service.CloseScsiPort(port);
  service.Stop();
  if (failures > 0) *error = "initiator service: " + std::to_string(failures) + " requests failed";
  return failures > 0 ? 0 : window.PerSecond(settings.seconds);
}

namespace {

struct LibiscsiLoad {
  iscsi_context* context = nullptr;
  const LoadSettings* settings = nullptr;
  Cursor* cursor = nullptr;
  Window* window = nullptr;
  std::vector<uint8_t> data;
  uint32_t in_flight = 0;
  uint32_t failures = 0;

  bool Send() {
    const uint64_t lba = cursor->Next();
    scsi_task* task =
        settings->write
            ? iscsi_write16_task(context, int(settings->lun), lba, data.data(), uint32_t(data.size()), 512, 0, 0, 0, 0, 0, Completed, this)
            : iscsi_read16_task(context, int(settings->lun), lba, uint32_t(data.size()), 512, 0, 0, 0, 0, 0, Completed, this);
    if (task == nullptr) return false;
    ++in_flight;
    return true;
  }

  static void Completed(iscsi_context*, int status, void* data, void* self) {
    auto& load = *static_cast<LibiscsiLoad*>(self);
    --load.in_flight;
    if (status != SCSI_STATUS_GOOD) ++load.failures;
    if (data != nullptr) scsi_free_scsi_task(static_cast<scsi_task*>(data));
    if (!load.window->Open()) return;
    load.window->Count();
    if (!load.Send()) ++load.failures;
  }
};

}  // namespace

// A libiscsi context logged in to the LUN's target, or null with `error`.
iscsi_context* LoggedIn(const LoadSettings& settings, std::string* error) {
  iscsi_context* context = iscsi_create_context(kInitiator);
  iscsi_set_targetname(context, settings.target.c_str());
  iscsi_set_session_type(context, ISCSI_SESSION_NORMAL);
  iscsi_set_header_digest(context, ISCSI_HEADER_DIGEST_NONE);
  const std::string portal = settings.address + ":" + std::to_string(settings.port);
  if (iscsi_full_connect_sync(context, portal.c_str(), 0) != 0) {
    *error = std::string("libiscsi could not log in: ") + iscsi_get_error(context);
    iscsi_destroy_context(context);
    return nullptr;
  }
  // The unit attentions a new session may have waiting (a mirrored LUN reports its reset) are
  // taken by TEST UNIT READY, so that no load's command meets them.
  for (int attempt = 0; attempt < 8; ++attempt) {
    scsi_task* ready = iscsi_testunitready_sync(context, int(settings.lun));
    const bool good = ready != nullptr && ready->status == SCSI_STATUS_GOOD;
    if (ready != nullptr) scsi_free_scsi_task(ready);
    if (good) break;
  }
  return context;
}

bool FillLun(const LoadSettings& settings, std::string* error) {
  iscsi_context* context = LoggedIn(settings, error);
  if (context == nullptr) return false;
  constexpr uint32_t kChunkBlocks = 2048;
  std::vector<uint8_t> chunk(kChunkBlocks * 512, 0x5A);
  bool filled = true;
  for (uint64_t lba = 0; filled && lba < settings.blocks; lba += kChunkBlocks) {
    const uint32_t blocks = uint32_t(std::min<uint64_t>(kChunkBlocks, settings.blocks - lba));
    scsi_task* task = iscsi_write16_sync(context, int(settings.lun), lba, chunk.data(), blocks * 512, 512, 0, 0, 0, 0, 0);
    filled = task != nullptr && task->status == SCSI_STATUS_GOOD;
    if (task != nullptr) scsi_free_scsi_task(task);
  }
  if (!filled) *error = std::string("libiscsi could not fill the LUN: ") + iscsi_get_error(context);
  iscsi_logout_sync(context);
  iscsi_destroy_context(context);
  return filled;
}

double LibiscsiIops(const LoadSettings& settings, std::string* error) {
  LibiscsiLoad load;
  load.context = LoggedIn(settings, error);
  if (load.context == nullptr) return 0;
  Cursor cursor(settings.blocks, settings.request_blocks, settings.random);
  Window window(settings.seconds);
  load.data.assign(size_t(settings.request_blocks) * 512, 0xA5);
  load.settings = &settings;
  load.cursor = &cursor;
  load.window = &window;
  for (uint32_t n = 0; n < settings.in_flight; ++n) load.Send();
  while (load.in_flight > 0) {
    if (window.Overdue()) {
      *error = "libiscsi: " + std::to_string(load.in_flight) + " requests still unanswered after the run";
      break;
    }
    pollfd descriptor{iscsi_get_fd(load.context), short(iscsi_which_events(load.context)), 0};
    if (poll(&descriptor, 1, 1000) < 0 || iscsi_service(load.context, descriptor.revents) < 0) {
      *error = std::string("libiscsi: ") + iscsi_get_error(load.context);
      break;
    }
  }
  // A session whose target went silent is not logged out of: that would wait for it too.
  if (!window.Overdue()) iscsi_logout_sync(load.context);
  iscsi_destroy_context(load.context);
  if (load.failures > 0) *error = "libiscsi: " + std::to_string(load.failures) + " requests failed";
  return load.failures > 0 || !error->empty() ? 0 : window.PerSecond(settings.seconds);
}

bool SetWriteCache(const LoadSettings& settings, bool on, std::string* error) {
  iscsi_context* context = LoggedIn(settings, error);
  if (context == nullptr) return false;
  // The mode parameter header without block descriptors, then the Caching page.
  std::vector<uint8_t> list(4 + 20, 0);
  list[4] = 0x08;
  list[5] = 0x12;
  list[6] = on ? 0x04 : 0x00;
  uint8_t cdb[6] = {0x15, 0x10, 0, 0, uint8_t(list.size()), 0};
  scsi_task* task = scsi_create_task(sizeof cdb, cdb, SCSI_XFER_WRITE, uint32_t(list.size()));
  iscsi_data data{list.size(), list.data()};
  scsi_task* selected = iscsi_scsi_command_sync(context, int(settings.lun), task, &data);
  bool set = selected != nullptr && selected->status == SCSI_STATUS_GOOD;
  scsi_free_scsi_task(task);
  if (set) {
    scsi_task* sense = iscsi_modesense6_sync(context, int(settings.lun), 1, SCSI_MODESENSE_PC_CURRENT,
                                             0x08, 0, 255);
    set = sense != nullptr && sense->status == SCSI_STATUS_GOOD && sense->datain.size > 6 &&
          ((sense->datain.data[6] & 0x04) != 0) == on;
    if (sense != nullptr) scsi_free_scsi_task(sense);
  }
  if (!set) *error = std::string("the LUN did not take WCE ") + (on ? "1" : "0");
  iscsi_logout_sync(context);
  iscsi_destroy_context(context);
  return set;
}

}  // namespace bench
