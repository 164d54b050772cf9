// ALUA_Filter: implicit asymmetric logical unit access for a mirrored device. Each node presents
// the device through its own target port group; the filter keeps the access state of every known
// group, refuses client commands while the node's own group does not allow access, answers
// REPORT TARGET PORT GROUPS, tells every initiator session of a state change with a unit
// attention, and rewrites INQUIRY and MODE SENSE(6) answers so that initiators see implicit ALUA.
//
// Commands arrive on many threads at once. The session list is read under the session lock as a
// reader and changed under it as the writer; each session's unit attentions under the session's
// own section. The group table is read under lock_read; a state change takes lock_write, which a
// derived filter holds across all nodes, while the groups a node knows (its own and its
// partners', added and removed as the node learns of them) change under the local writer side
// alone. Lock order: the group lock before the session lock; the command path takes the session
// lock and leaves it before it takes the group lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/runtime/locks.h"

namespace duplane {

// Asymmetric access states.
inline constexpr int32_t kAluaActiveOptimized = 0;
inline constexpr int32_t kAluaActiveNonOptimized = 1;
inline constexpr int32_t kAluaStandby = 2;
inline constexpr int32_t kAluaUnavailable = 3;
inline constexpr int32_t kAluaOffline = 14;
inline constexpr int32_t kAluaTransitioning = 15;

class ALUA_Filter {
 public:
  // One initiator session: its pending unit attentions, the last added reported first.
  class Session {
   public:
    explicit Session(uint32_t id) : session_id(id) {}
    // Answers the command with the latest pending unit attention when it is one that reports
    // them (not INQUIRY, MAINTENANCE IN, REPORT LUNS, 0xF1; REPORT LUNS clears a pending REPORTED
    // LUNS DATA HAS CHANGED): true when it did.
    bool process_ssc(ssc::LUMIVANE_SCSI_COMMAND* command);
    void set_unit_attantion();
    bool clear_unit_attention();
    size_t PendingCount();

    const uint32_t session_id;

   private:
    struct UnitAttention {
      uint8_t asc, ascq;
      uint32_t information;
    };
    CountingCriticalSection lock_;
    std::vector<UnitAttention> pending_;  // guarded by lock_
  };

  explicit ALUA_Filter(SscScsiCommandExecutorEx* executor);
  virtual ~ALUA_Filter();
  ALUA_Filter(const ALUA_Filter&) = delete;
  ALUA_Filter& operator=(const ALUA_Filter&) = delete;

  // 1 when the command was answered here (a unit attention, an access refusal, REPORT TARGET
  // PORT GROUPS), else 0. `group` is the device's own target port group.
  virtual uint32_t on_before_exec(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group,
                                  bool internal);
  // Rewrites the answer: the ALUA answers, and NOT READY for a command that completed while the
  // group did not allow access. True when the answer was overwritten so.
  virtual bool on_after_exec(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group, bool internal);
  // False when the LUN reports implicit ALUA itself.
  virtual bool is_active();

  virtual bool initialize(std::map<uint32_t, int32_t> groups);
  virtual bool add_target_port_group(uint32_t group, int32_t state);
  virtual bool remove_target_port_group(uint32_t group);
  // Sets the state of a known group; a change raises a unit attention on every session.
  virtual bool impicit_change_access_state(uint32_t group, int32_t state);
  // The group's state, unavailable for an unknown one.
  virtual int32_t get_target_port_group_state(uint32_t group);
  virtual void register_session(uint32_t session_id);
  virtual void unregister_session(uint32_t session_id);

  // The group lock: readers and the writer of this node; a derived filter adds the writer's
  // exclusion on the other nodes to lock_write.
  virtual void lock_read() { group_lock_.enter_reader(); }
  virtual void unlock_read() { group_lock_.release_reader(); }
  virtual void lock_write() { group_lock_.enter_writer(); }
  virtual void unlock_write() { group_lock_.leave_writer(); }

  // Answers REPORT TARGET PORT GROUPS from the table; called with the group lock held as reader.
  virtual void on_report_target_port_groups(ssc::LUMIVANE_SCSI_COMMAND* command);
  // The states REPORT TARGET PORT GROUPS gives for the groups named here instead of the
  // table's (the device's preferred paths as they follow a failover); the table's states still
  // decide which commands pass. Any thread.
  void set_reported_states(std::map<uint32_t, int32_t> states);

  // The pending unit attentions of a session, 0 for an unknown one.
  size_t PendingUnitAttentions(uint32_t session_id);

 protected:
  SscScsiCommandExecutorEx* executor() const { return executor_; }

 private:
  // One descriptor of 12 bytes at `at`.
  static void report_target_port_group_item(uint32_t group, int32_t state, uint8_t* at);
  void on_after_inquiry(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group);
  // Answers a Device Identification page cut at `room` bytes from the whole page, which the
  // filter's own INQUIRY reads; the LUN's cut page stays when that fails.
  void AnswerFromWholeIdentificationPage(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data,
                                         uint32_t room);
  void on_after_mode_sense(ssc::LUMIVANE_SCSI_COMMAND* command);
  bool ReadWholeModeList(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* lun, uint32_t* returned);
  void set_unit_attention_all_sessions();
  // The first session with the id; called with the session lock held.
  Session* FindSession(uint32_t session_id) const;

  SscScsiCommandExecutorEx* const executor_;
  MRSW_Lock group_lock_;
  std::map<uint32_t, int32_t> groups_;  // guarded by the group lock
  std::mutex reported_lock_;
  std::map<uint32_t, int32_t> reported_;  // guarded by reported_lock_
  MRSW_Lock session_lock_;
  std::vector<std::unique_ptr<Session>> sessions_;  // in registration order; session lock
};

// NOT READY's ASCQ for a client command in `state` (0 for a state that lets it pass).
uint8_t AluaRefusalAscq(int32_t state);

}  // namespace duplane
