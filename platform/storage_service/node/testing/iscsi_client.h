// A libiscsi client for the tests of a node's targets: a session of an initiator to a target on
// the node's iSCSI port, commands run through it to their end, one READ, and the size it serves.
// A session belongs to one thread at a time; its commands block that thread.
#pragma once

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

namespace storage_service::testing {

struct IscsiContextDeleter {
  void operator()(iscsi_context* context) const { iscsi_destroy_context(context); }
};
using IscsiContext = std::unique_ptr<iscsi_context, IscsiContextDeleter>;

struct ScsiTaskDeleter {
  void operator()(scsi_task* task) const { scsi_free_scsi_task(task); }
};
using ScsiTask = std::unique_ptr<scsi_task, ScsiTaskDeleter>;

// A context of `initiator` for a normal session to `target` that does not reconnect by itself.
inline IscsiContext NewSessionContext(const std::string& initiator, const std::string& target) {
  // A node the test kills leaves the session's socket broken: the next write must fail on the
  // socket, not end the test program by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  IscsiContext context(iscsi_create_context(initiator.c_str()));
  iscsi_set_targetname(context.get(), target.c_str());
  iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
  iscsi_set_noautoreconnect(context.get(), 1);
  return context;
}

// A session to `target` at address:port; null when the login fails.
inline IscsiContext LoggedInAt(const std::string& address, uint16_t port,
                               const std::string& target, const std::string& initiator) {
  IscsiContext context = NewSessionContext(initiator, target);
  const std::string portal = address + ":" + std::to_string(port);
  if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
  return context;
}

// The same on 127.0.0.1.
inline IscsiContext LoggedIn(uint16_t port, const std::string& target,
                             const std::string& initiator) {
  return LoggedInAt("127.0.0.1", port, target, initiator);
}

namespace detail {

struct CommandEnd {
  bool ended = false;
  int status = SCSI_STATUS_ERROR;
};

inline void NoteCommandEnd(iscsi_context*, int status, void*, void* end) {
  static_cast<CommandEnd*>(end)->ended = true;
  static_cast<CommandEnd*>(end)->status = status;
}

// Services `context` until `end` has come or its connection fails. An idle turn too, each
// second: libiscsi ends a request past the context's time-out in its service.
inline void ServiceUntil(iscsi_context* context, const CommandEnd& end) {
  while (!end.ended && iscsi_get_fd(context) >= 0) {
    pollfd descriptor{iscsi_get_fd(context), short(iscsi_which_events(context)), 0};
    const int ready = poll(&descriptor, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || iscsi_service(context, ready > 0 ? descriptor.revents : 0) < 0) return;
  }
}

}  // namespace detail

// Runs the command that `start` queues on `context` to its end. `start(callback, end)` is a
// libiscsi *_task call (or iscsi_scsi_command_async) given that callback and its data; it returns
// the task or null. The task once the target answered it (its status in task->status); null when
// the command could not be queued or the connection failed, timed out or was closed first.
// Unlike libiscsi's *_sync calls, a command whose connection fails is cancelled before this
// returns: those leave it queued with pointers to their own stack and to a task its caller then
// frees, and destroying the context afterwards (as every test does whose node was killed
// mid-command) wrote through both.
template <typename Start>
ScsiTask RunToEnd(iscsi_context* context, Start start) {
  detail::CommandEnd end;
  ScsiTask task(start(&detail::NoteCommandEnd, &end));
  if (!task) return nullptr;
  detail::ServiceUntil(context, end);
  if (!end.ended) iscsi_scsi_cancel_task(context, task.get());
  const bool answered = end.ended && end.status != SCSI_STATUS_CANCELLED &&
                        end.status != SCSI_STATUS_ERROR && end.status != SCSI_STATUS_TIMEOUT;
  return answered ? std::move(task) : nullptr;
}

// RunToEnd of a task the caller made (scsi_create_task) for `lun`, with `data_out` to send when
// not null; null for a null task.
inline ScsiTask RunToEnd(iscsi_context* context, ScsiTask task, iscsi_data* data_out = nullptr,
                         int lun = 0) {
  if (!task) return nullptr;
  return RunToEnd(context, [&](iscsi_command_cb done, void* end) {
    return iscsi_scsi_command_async(context, lun, task.get(), done, data_out, end) == 0
               ? task.release()
               : nullptr;
  });
}

// Logs the session out when its connection still stands, then destroys the context. The wait
// for the logout's answer is this call's own, and the context goes while that wait's state
// lives: libiscsi's logout_sync on a connection that had already failed left its request
// queued with a pointer to its stack, which the context's destruction then wrote through.
inline void LogOutAndDestroy(iscsi_context* context) {
  detail::CommandEnd end;
  if (iscsi_logout_async(context, &detail::NoteCommandEnd, &end) == 0) {
    detail::ServiceUntil(context, end);
  }
  iscsi_destroy_context(context);
}

// Whether a task that RunToEnd returned ended GOOD.
inline bool EndedGood(const ScsiTask& task) { return task && task->status == SCSI_STATUS_GOOD; }

// Whether a READ(10) of block 0 ends GOOD.
inline bool Reads(iscsi_context* context) {
  return EndedGood(RunToEnd(context, [&](iscsi_command_cb done, void* end) {
    return iscsi_read10_task(context, 0, 0, 512, 512, 0, 0, 0, 0, 0, done, end);
  }));
}

// The device's size in bytes as the session's client sees it (READ CAPACITY(16), asked again
// once after the unit attention of a change, a grown device's); 0 when it fails.
inline uint64_t CapacityOf(iscsi_context* context) {
  const auto ask = [&] {
    return RunToEnd(context, [&](iscsi_command_cb done, void* end) {
      return iscsi_readcapacity16_task(context, 0, done, end);
    });
  };
  ScsiTask task = ask();
  if (task && task->status == SCSI_STATUS_CHECK_CONDITION &&
      task->sense.key == SCSI_SENSE_UNIT_ATTENTION) {
    task = ask();
  }
  if (!EndedGood(task)) return 0;
  auto* capacity = static_cast<scsi_readcapacity16*>(scsi_datain_unmarshall(task.get()));
  return capacity != nullptr ? (capacity->returned_lba + 1) * capacity->block_length : 0;
}

}  // namespace storage_service::testing
