#pragma once

#include <optional>
#include <string>

class CLVResponse;
class Connection;
class FunctionCall;
class HostID;
class IWizardExecutionContext;
template <class T>
class SharedPtr;

// What the server functions share: the current server of a call, its lists asked on its main
// control connection (40 s each), existence checks of its files through the image-folder
// browser, and the console's connection to it. A command that gets no reply is reported to the
// console's front controller as a lost connection, once per command. Run on the evaluating
// thread, which each command blocks.

// Each candidate of a name search may cost a server round trip on the evaluating thread: the
// searches give up after this many, with the empty text and LogSearchEnd's line.
inline constexpr int kMostNameCandidates = 511;
void LogSearchEnd(const FunctionCall& call, const std::string& base);

// The server the call's context names ("CurrentHostName", "CurrentHostIP", "CurrentHostPort").
HostID CurrentServer(const FunctionCall& call);
// Reports the server's main connection lost to the console's front controller (when it has one).
void ReportLostConnection(const HostID& server);
// True when `command` (a facade result) got a reply or was refused unsent (a failed reply);
// otherwise reports the loss first.
bool Answered(const HostID& server, int command);

// "GetListTargets" into `reply`; false (the loss reported) when no reply came.
bool GetTargetList(const HostID& server, CLVResponse& reply);
// True when a target of the list reply uses `alias` as its alias or as the name built for it
// (both compared ignoring case); a reply without a parsable "response" uses none.
bool TargetExists(const std::string& alias, const std::string& targetList,
                  const IWizardExecutionContext& context);
// Logs "Failed to get <what> list for host <server>. <description>" when the reply is not OK.
void LogListFailure(const char* what, const HostID& server, CLVResponse& reply);

// Whether a file of the server exists, by "CheckExists" of the image-folder browser; nothing
// (the loss reported) when no reply came. An OK reply counts the file present unless its
// "CheckExists" text says the path is invalid or missing; any other reply counts it absent.
std::optional<bool> ServerFileExists(const HostID& server, const std::string& path);
// `name` in `folder` (joined by "\"), asked of the image-file plug-in.
std::optional<bool> FolderFileExists(const HostID& server, const std::string& folder,
                                     const std::string& name);
// `name` with the extension A2 of the call in the server's default storage pool folder, asked
// of the plug-in A1. Without a pool folder nothing is asked and the file counts absent.
std::optional<bool> PoolFileExists(const std::string& name, const FunctionCall& call);

// The number after `prefix` at the start of `name` (the C runtime's leading-digit reading, 0
// without digits); nothing unless `name` is longer than `prefix` and begins with it (case kept).
std::optional<int> NumericSuffix(const std::string& name, const std::string& prefix);

// The console's connection to the call's server; empty when it has none.
SharedPtr<Connection> ConnectionOf(const HostID& server);
