#pragma once

#include <signal.h>

#include <string>

// Who sent a signal, for a program that says in its log why it stops: the signal's name, the
// sending process with its user and the names of its parents up to the first process. A signal
// from another program at a time nobody expected is then traced to that program by its log
// alone, even after the sender has ended (its parents usually outlive it). Only process names
// are given, never command lines, which may hold a secret. Any thread.
namespace os {

// "SIGTERM sent by process 4242 'kill' of user 0 (its parents: 4200 'bash', 1 'init')", as
// `info` (from sigwaitinfo, sigtimedwait or an SA_SIGINFO handler, not async-signal-safe) tells
// it. A sender that is gone already is named by its number alone; a signal the kernel raised
// (a terminal's interrupt, say) says "sent by the kernel"; a queued signal, whose sender fields
// its sender chose, says "queued by a sender that names itself process ...".
std::string SignalSenderText(const siginfo_t& info);

}  // namespace os
