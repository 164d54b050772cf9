#pragma once

#include <string>
#include <vector>

#include "foundation/values/host_id/host_id.h"

class ACLRule;
class ConsoleFrontController;
namespace LumivaneFacade {
class SocketServiceHandleHolder;
}

// The access rules that let the nodes of a mirrored device log in to each other's targets: on
// every node one rule "<its target alias> partner connection" that allows the other nodes'
// target names on that node's target, and the logins on a partner's own channel through which
// a console writes it. What the mirror wizard's rule step and the replication manager's
// removal both do. UI thread (the controller shows refusals); each blocks for its exchanges.

inline constexpr char kPartnerRuleSuffix[] = " partner connection";

// The allowing rule `name` from `sources` (iSCSI names) to `destination`.
ACLRule PartnerConnectionRule(const std::string& name, const std::string& destination,
                              const std::vector<std::string>& sources);

// Puts `rule` in place of every rule of its name (case ignored) that `server` lists on
// `channel` (0: its main connection): the new rule is added first and the old ones are removed
// only once the server took it, so a rule the server refuses leaves the old ones as they were.
// False when the new rule was not added (the controller showed the refusal, or reported a lost
// main connection); a refused removal is shown and logged and the others still go.
bool ReplaceRulesNamed(ConsoleFrontController& controller, const HostID& server, unsigned channel,
                       const ACLRule& rule);

// A login on a partner's control service: a user name and password, or with `chap` a CHAP
// name and secret.
struct PartnerCredentials {
  std::string login;
  std::string password;
  bool chap = false;
};

// The one-time credentials that `local` hands out for its device's partner `partnerTarget`.
// False when the exchange failed (a lost `local` is reported as the console's lost connection)
// or the server refused (a status other than OK, or a "Failed:" answer under OK); the
// reason goes to the log, never a credential.
bool GetPartnerOneTimeCredentials(ConsoleFrontController& controller, const HostID& local,
                                  const std::string& deviceId, const std::string& partnerTarget,
                                  PartnerCredentials& credentials);

// A channel of `server` logged in with `credentials`, held by `holder` (which logs it off when it
// goes); false with the reason in the log.
bool LogInPartnerChannel(const HostID& server, const PartnerCredentials& credentials,
                         LumivaneFacade::SocketServiceHandleHolder& holder, unsigned& channel);

// The partner's own rule, written on a channel of its own logged in with `credentials`: each
// of `servers` is tried in order until one opens and takes the login (a partner's reported
// control port before the standard one). Then the rule of the partner target's alias
// (`fallbackAlias` when the partner lists no such target) replaces the old one of that name
// (ReplaceRulesNamed) with `sources`. False, with the reason in the log, when no server took the
// login or the rule was not added; the channel is logged off at the end.
bool WritePartnerRule(ConsoleFrontController& controller, const std::vector<HostID>& servers,
                      const std::string& partnerTarget, const PartnerCredentials& credentials,
                      const std::string& fallbackAlias, const std::vector<std::string>& sources);
