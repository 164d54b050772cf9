#pragma once

#include <cstdint>
#include <string>

#include "foundation/profile.h"

class CLVResponse;
class CLVSocketsStorage;
class HostID;
class ILogSink;

// The one door of the console and of the automation library to a storage server's control
// protocol: the operations that open, log in, probe, log off and drop a server's control
// connections, and (facade_commands.h) one function per control command. Every function is
// stateless: it builds the command, hands it to the process-wide connection table and leaves the
// parsed reply in the caller's CLVResponse.
//
// Results (EResponseType): 0 when a reply was received and parsed, whatever its status; 1 when
// nothing usable came back (no response object, no connection on the channel, a failed send, no
// reply within the time-out), which callers take as a lost server; 2 when the command was
// refused before anything was sent because a value cannot go into its line (a line break, a
// double quote, a blank outside quotes, ...): the server is not lost, and the response is failed
// with the reason as its description. The facade shows nothing, logs nothing and takes no lock of its
// own; the connection table serialises every exchange of the process, so call it from worker
// threads where the window thread must not wait. Any thread may call it.
namespace LumivaneFacade {

enum EResponseType {
  kResponseOk = 0,
  kResponseFailed = 1,
  kResponseRefused = 2,
};

// Reply time-outs in seconds: the console's command functions, its sends without a reply, and
// every send of the automation library (counted there in receive attempts of at most 1 s).
inline constexpr int kCommandTimeout = 40;
inline constexpr int kNoReplyTimeout = 30;
inline constexpr int kAutomationTimeout = 600;

// Sets the initialised flag and creates the process-wide connection table for `profile`, whose
// forms (time-outs, the automation library's smaller command set) every function then follows.
// The table traces into `log` when one is given. A second call while initialised does nothing.
void Initialise(Profile profile = Profile::kConsole, ILogSink* log = nullptr);
// Closes every connection, drops the table and clears the flag; does nothing when not
// initialised.
void Shutdown();
bool IsInitialised();
// The profile the facade serves (the console's before Initialise).
Profile CurrentProfile();
// The process-wide connection table; created for the console on first use when Initialise was
// not called. Valid until Shutdown.
CLVSocketsStorage& SocketsStorage();
// The reply time-out of a command function: the one the program set (SetCommandTimeout), else
// the current profile's.
int CommandTimeout();
// Sets the reply time-out of the command functions from now on (the program's setting); 0 or
// less goes back to the profile's. Any thread.
void SetCommandTimeout(int timeout);

// Opens the main connection and reads the greeting into `response` and, without its status
// code, into `greeting` when given.
int Connect(const HostID& host, CLVResponse* response, std::string* greeting = nullptr);
// Opens the service channel (1000) on `port`.
int ConnectServiceChannel(const HostID& host, CLVResponse* response, std::uint16_t port);
// Reads a server's greeting and logs off at once. Always 0: the caller judges the server by
// `greeting`, which is set only when a greeting was read.
int ConnectAndCheck(const HostID& host, CLVResponse* response, std::string* greeting);
// Opens a numbered channel; its number in `channel`.
int OpenChannel(const HostID& host, CLVResponse* response, unsigned* channel);
// The plain "login" on `channel` (connecting channel 0 first when the server has none). 1 when
// the exchange failed or the login was refused (the console; the automation library answers the
// send's result), 2 when a value cannot go into the line; a failed login always drops the
// channel's connection.
int Login(const HostID& host, CLVResponse* response, const std::string& login,
          const std::string& password, unsigned channel = 0, std::string* greeting = nullptr);
// The CHAP login (mutual when `peerName` is not empty, the secure channel when `secure` is
// set). Returns the handshake's result: a refused login whose exchange completed gives 0 with a
// response that is not OK, and drops the channel's connection.
int LoginChap(const HostID& host, CLVResponse* response, const std::string& localName,
              const std::string& localSecret, const std::string& peerName,
              const std::string& peerSecret, bool secure, unsigned channel = 0,
              std::string* greeting = nullptr);
// Logs in on the service channel, which must be connected: CHAP or plain by `chap`; an empty
// login name logs in with empty credentials.
int LoginServiceChannel(const HostID& host, CLVResponse* response, const std::string& login,
                        const std::string& secret, const std::string& peerName,
                        const std::string& peerSecret, bool chap, bool secure);
// Channel 0: log-off and disconnect of the main connection; another channel: its log-off.
int Logoff(const HostID& host, CLVResponse* response, unsigned channel = 0);
// Ends the service channel with the exit command.
int Exit(const HostID& host, CLVResponse* response);
// Drops the connection(s) of `channel` without sending anything.
void RemoveConnection(const HostID& host, unsigned channel);
bool HasConnection(const HostID& host);
bool IsConnected(const HostID& host);
// Makes a receive running on that connection end after its current attempt; while no command
// runs, the receive of the next command.
void AbortReceive(const HostID& host, unsigned channel);
// Forgets an abort that no receive took: the caller's work ended before it reached one.
void WithdrawAbort(const HostID& host, unsigned channel);
// Reads one chunk into `buffer` (`length`: capacity in, bytes read out); 0 when data arrived.
int ReceiveRaw(const HostID& host, std::uint8_t* buffer, int* length, int timeoutSeconds,
               unsigned channel);
int ReceiveRaw(const HostID& host, std::uint8_t* buffer, int* length, unsigned channel);

// Sends a command the caller built (its XML text) and parses the reply.
int SendCommand(const HostID& host, CLVResponse* response, const std::string& commandXml);
int SendCommand(const HostID& host, CLVResponse* response, const std::string& commandXml,
                int timeoutSeconds);
int SendCommandOnChannel(const HostID& host, CLVResponse* response,
                         const std::string& commandXml, unsigned channel);
// With the caller's time-out and channel; `response` must be given.
int SendCommandRaw(const HostID& host, CLVResponse* response, const std::string& commandXml,
                   int timeoutSeconds, unsigned channel);
// Connects channel 0 first when the server has no main connection; drops the channel's
// connection when the exchange fails (not when the command was refused unsent).
int SendCommandConnected(const HostID& host, CLVResponse* response, const std::string& commandXml,
                         int timeoutSeconds, unsigned channel);
// Sends without reading a reply (`response` is not used): 0 when the command went out. The
// reply the server still sends is read and dropped before the connection's next command, so
// that command gets its own; while an earlier such reply has not come within a second, nothing
// is sent and the result is 1.
int SendCommandNoReply(const HostID& host, CLVResponse* response, const std::string& commandXml,
                       unsigned channel);

// Joins items with single commas (the iSNS server list of "setISNSServer").
class ParametersChainBuilder {
 public:
  virtual ~ParametersChainBuilder() = default;
  void Add(const std::string& item);
  std::string GetText() const { return text_; }

 private:
  std::string text_;
};

}  // namespace LumivaneFacade
