// The initiator sessions of a mirrored device: who may log in to its target, how a client's
// session reaches the synchronous partners and the reservation engine, and its end.
#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/session_texts.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

// Admits or refuses initiator sessions and undoes the registration when they end. Each session is
// classified anew in both methods as a partner's, an impostor's or a client's, and only clients go
// on to the node-type rules. On a synchronous node a client's session is announced to the
// synchronous partners, then given to the reservation engine and last to the ALUA filter; its end
// passes through them in the same order. Both methods hold partner_lock as readers from
// classification to return.
uint32_t CHADevice::RegisterSession(ssc::SessionInfo* session) {
  static const char kName[] = "CHADevice::RegisterSession";
  FunctionTracer trace(kName);
  LV_ASSERT(session != nullptr);
  if (session == nullptr) return os::kErrorInvalidParameter;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  uint32_t result = os::kErrorSuccess;
  const SessionKind kind = ClassifySession(session);
  if (kind == SessionKind::kPartner) {
    // The proof decides only the log text and whether the session is remembered as admitted by
    // name; the partner's session is accepted either way.
    const bool proved = ProvedPartnerLink(session, session->InitiatorName);
    LogAlways("%s: Partner initiator %s has registered a new session%s.", kName,
              TextOrEmpty(session->InitiatorName),
              proved ? " that proved its link credentials" : " by its name alone");
    // A partner paired later keeps the sessions it has a while (SessionBeforeLinkSecret).
    if (!proved) RememberNameOnlySession(session);
  } else if (kind == SessionKind::kImpostor) {
    // A partner's name is no licence: its commands would pass as the partner's mirror writes.
    static RefusalLogLimit impostor;
    LogRefusal(impostor,
               "%s: The session of '%s' was refused: it did not prove that partner's link "
               "credentials!",
               kName, TextOrEmpty(session->InitiatorName));
    result = os::kErrorAccessDenied;
  } else {
    LogAlways(
        "%s: Client initiator %s is trying to register a session within the '%s' "
        "target... (sessId = 0x%x, initiatorNameIsid = %s)",
        kName, TextOrEmpty(session->InitiatorName), TextOrEmpty(session->TargetName),
        session->sessId, TextOrEmpty(session->initiatorNameIsid));
    switch (node_type()) {
      case SYNCH_MIRROR: {
        // The shutdown type is read once, so both activity checks below follow the same rule. With
        // any other shutdown type an inactive node still takes clients.
        const bool close_connections = GetNodeShutdownType() == NODE_SHUTDOWN_CLOSE_CONNECTIONS;
        if (close_connections && !get_is_node_active()) {
          LogAlways("%s: Unable to register the new client session. The node is not active!",
                    kName);
          result = os::kErrorNotReady;
          // No partner has been told yet at this point, so there is nothing to take back.
          break;
        }
        LogAlways("%s: Client session (IP: \"%s\"; Initiator: \"%s\") has been allowed!", kName,
                  FormatIpv4(session->InitiatorIpv4).c_str(), TextOrEmpty(session->InitiatorName));
        LogAlways("%s: Registering the external client session.", kName);
        std::vector<CHAPartnerNode*> partners, registered;
        GetPartnerNodes(&partners, SYNCH_MIRROR);
        for (CHAPartnerNode* partner : partners) {
          // Zero means that the partner took the session. Only such partners enter the list used
          // for the undo.
          if (partner->SendResRegUnregSessionCommand(
                  true, TextOrEmpty(session->TargetName), session->sessId,
                  TextOrEmpty(session->initiatorNameIsid)) == 0) {
            registered.push_back(partner);
            continue;
          }
          LogAlways("%s: Unable to register the new session at the remote node!", kName);
          // The failure is dealt with first and the node's activity read again afterwards. If the
          // node may go on, the loop moves to the next partner, so one unreachable partner does
          // not by itself refuse the client.
          SolvePartnerCmdSendFailure(partner);
          if (close_connections && !get_is_node_active()) {
            LogAlways("%s: Unable to register the new client session. The node is not active!",
                      kName);
            result = os::kErrorNotReady;
            // This leaves only the partner loop. The code after it still runs, skips the engine
            // and the filter because of the error, and reaches the undo.
            break;
          }
        }
        // The engine comes after the partners and before the ALUA filter, so its refusal needs an
        // undo at the partners only.
        if (result == os::kErrorSuccess) result = RegisterReservationSession(*session);
        if (result == os::kErrorSuccess && m_pALUAFilter != nullptr) {
          // The filter is given SessionId, while the partners are given sessId with
          // initiatorNameIsid. UnregisterSession must pass the same fields to each.
          m_pALUAFilter->register_session(session->SessionId);
        }
        // With partners A, B and C, if A accepts, B fails and the node is then inactive, C is
        // never asked and only A receives the withdrawal.
        if (result != os::kErrorSuccess) {
          // A refused session ends nowhere else: the partners that took it forget it again.
          for (CHAPartnerNode* partner : registered) {
            partner->SendResRegUnregSessionCommand(false, TextOrEmpty(session->TargetName),
                                                   session->sessId,
                                                   TextOrEmpty(session->initiatorNameIsid));
          }
        }
        break;
      }
      case ASYNCH_REPLICA:
        // A replica serves its clients a copy fixed at a point in time, which comes with the
        // change tracker's replication; until it is fixed no client may see it.
        LogAlways(
            "%s: We don't allow any clients to connect while replica is not fixed at the "
            "specific time point.",
            kName);
        result = os::kErrorBusy;
        break;
      case HEARTBEAT_NODE:
      case WITNESS_NODE:
        LogAlways("%s: Don't register client session for HEARTBEAT_NODE or WITNESS_NODE type.",
                  kName);
        result = os::kErrorAccessDenied;
        break;
      default:
        LogAlways("%s: Node type(%u) is unknown. Don't register client session.", kName,
                  node_type());
        result = os::kErrorAccessDenied;
        break;
    }
  }
  // Every outcome except a null session passes through here, so the log shows one return code for
  // each attempt.
  LogAlways("%s: Return code %d.", kName, static_cast<int>(result));
  return result;
}

uint32_t CHADevice::UnregisterSession(ssc::SessionInfo* session) {
  static const char kName[] = "CHADevice::UnregisterSession";
  FunctionTracer trace(kName);
  LV_ASSERT(session != nullptr);
  if (session == nullptr) return os::kErrorInvalidParameter;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  const SessionKind kind = ClassifySession(session);
  // The entry is dropped after classification but before the partner's early return, which would
  // otherwise leave it behind.
  ForgetNameOnlySession(session);
  if (kind == SessionKind::kPartner) {
    LogAlways("%s: Partner initiator %s has unregistered a session.", kName,
              TextOrEmpty(session->InitiatorName));
    // A partner's session was never announced to other partners or the engine, so it has nothing
    // more to end.
    return os::kErrorSuccess;
  }
  LogAlways("%s: Client initiator %s has unregistered a session.", kName,
            TextOrEmpty(session->InitiatorName));
  // The session's commands carry the list whose first entry this is.
  if (m_pExtendedCopyFilter != nullptr) {
    // The filter is handed the address of the enclosing list, found by stepping back over the
    // Session member's offset. With an offset of 8, a session at 0x1008 gives 0x1000. This holds
    // only while the caller passes a session that really sits inside such a list.
    m_pExtendedCopyFilter->ForgetSession(reinterpret_cast<const uint8_t*>(session) -
                                         offsetof(ssc::SessionInfoList, Session));
  }
  // An impostor's session was refused, so no partner and no engine knows it.
  if (kind == SessionKind::kImpostor || node_type() != SYNCH_MIRROR) return os::kErrorSuccess;
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    // The result is not examined, so an unreachable partner does not stop the rest of the clean-up
    // on this node.
    partner->SendResRegUnregSessionCommand(false, TextOrEmpty(session->TargetName), session->sessId,
                                           TextOrEmpty(session->initiatorNameIsid));
  }
  EndReservationSession(*session);
  if (m_pALUAFilter != nullptr) m_pALUAFilter->unregister_session(session->SessionId);
  return os::kErrorSuccess;
}

}  // namespace duplane
