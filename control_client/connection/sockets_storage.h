#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/profile.h"

class CLVConnectTransformTo;
class CLVResponse;
class CLVSocket;
class HostID;
class ICustomCommandReceiver;
class ILogSink;
struct SocketProfile;

// The table of control connections of every server the program talks to, keyed by
// HostID::GetKey. Per server: channel 0, the main connection; channels 1, 2, 3, ..., opened
// for one piece of work each; channel 1000, the service channel on the service port. It opens
// connections and reads their greetings, sends commands (transformed into protocol lines) and
// parses their replies into a CLVResponse, runs the CHAP login that may switch a connection to
// the secure channel, and closes connections with the protocol's close commands. It never
// connects or logs in by itself.
//
// Results are 0 for success and 1 for failure unless stated; the server's answer is in the
// response. A command whose values its line cannot carry is not sent: kCommandRefused, with the
// reason in the response's description and in the log. Every operation on a server holds that
// server's re-entrant lane lock for its whole duration, network waits included, so one command
// is on the wire at a time per server, and a server that does not answer holds no other
// server's commands; AbortReceive, WithdrawAbort, HasConnection and IsConnected do not wait for
// it, so a cancel reaches a receive that is running and a window asking whether a server is
// connected is not held behind its exchange. The table owns its connections. Any thread may
// call it.
class CLVSocketsStorage {
 public:
  static constexpr unsigned kMainChannel = 0;
  static constexpr unsigned kServiceChannel = 1000;
  // The result of a command refused before anything was sent (a value the line cannot carry):
  // the server is not lost, and the response says why.
  static constexpr int kCommandRefused = 2;
  // The status code a response gets for a reply longer than the reply buffer (the protocol's
  // code of a reply that cannot be read).
  static constexpr int kReplyCutCode = 103;

  // The console passes its console log; the automation library its own (by default none).
  explicit CLVSocketsStorage(Profile profile);
  CLVSocketsStorage(Profile profile, ILogSink& log);
  virtual ~CLVSocketsStorage();
  CLVSocketsStorage(const CLVSocketsStorage&) = delete;
  CLVSocketsStorage& operator=(const CLVSocketsStorage&) = delete;

  // Opens channel 0 and reads the greeting into `response` (and, without its status code, into
  // `greeting`). A server may get a second main connection: callers check HasConnection first.
  int Connect(const HostID& server, CLVResponse* response, std::string* greeting = nullptr);
  // Opens a numbered channel; its number (0 on failure) in `channel`.
  int OpenChannel(const HostID& server, unsigned* channel, CLVResponse* response);
  // Opens the service channel on `port`; success without change when the server has one.
  int ConnectChannel(const HostID& server, std::uint16_t port, CLVResponse* response);

  // The connection of `key` on `channel`, or null. The pointer stays valid until the
  // connection is removed.
  CLVSocket* GetSocket(const std::string& key, unsigned channel);
  bool HasConnection(const HostID& server);
  bool IsConnected(const HostID& server);
  // Channel 0: deletes every main connection of `key`; 1000: the service channel; other: that
  // numbered channel. Always 0.
  int RemoveSocket(const std::string& key, unsigned channel);
  // Deletes every connection without sending anything.
  void CloseAll();

  // Sends `command` (the XML text of a built command) on the server's connection of `channel`
  // and, with `readReply`, parses the reply into `response`. `timeout` bounds the reply: seconds
  // in the console, receive attempts in the automation library. With a receiver the reply is
  // streamed to it after its header. A reply that is not read here (no `readReply`, or one cut
  // off by the time-out, an abort or a close) is read and dropped before the connection's next
  // command, so every command gets its own reply; when it does not come within the next
  // command's time-out, that command fails unsent. A line that would hold a line break or a
  // NUL (a text sent as it stands) is refused unsent.
  int SendCommand(const HostID& server, CLVResponse* response, const std::string& command,
                  int timeout, unsigned channel, ICustomCommandReceiver* receiver,
                  bool readReply);
  // Refuses a command for `reason` (which holds no value): kCommandRefused, with the response
  // failed (code 106, the reason as its description) and an error line in the log.
  int RefuseCommand(const HostID& server, CLVResponse* response, const std::string& reason);
  // The CHAP login on `channel`: one-way with the local name and secret, mutual when
  // `peerName` is not empty, switching to the secure channel when `secure` is set.
  int Authenticate(const HostID& server, CLVResponse* response, const std::string& localName,
                   const std::string& localSecret, const std::string& peerName,
                   const std::string& peerSecret, bool secure, unsigned channel);
  // Receives one chunk (until an empty line, or what arrived before the time-out, an abort or a
  // close) into `buffer` of `length` bytes: 0 with the byte count in `length`, else `length` 0
  // and 1.
  int ReceiveRaw(const HostID& server, std::uint8_t* buffer, int* length, int timeout,
                 unsigned channel);
  int ReceiveRaw(const HostID& server, std::uint8_t* buffer, int* length, unsigned channel);
  // Makes the receive running (or, while no command runs, the next command's) on that
  // connection end after its current attempt; a later SendCommand waits its full time-out again.
  void AbortReceive(const HostID& server, unsigned channel);
  // Forgets an abort that no receive took, once the work it was meant for has ended.
  void WithdrawAbort(const HostID& server, unsigned channel);

  // Closes a numbered channel with "logoff\n" and removes it; 1 when there is none.
  int Logoff(const HostID& server, unsigned channel, CLVResponse* response);
  // Closes channel 0, first sending "logoff\n" when asked; 1 when there is none.
  int Disconnect(const HostID& server, CLVResponse* response, bool sendLogoff);
  // Closes the service channel with "exit\r\n"; always 0.
  int Exit(const HostID& server, CLVResponse* response);

 private:
  using Channels = std::map<unsigned, std::unique_ptr<CLVSocket>>;

  std::unique_ptr<CLVSocket> OpenSocket(const HostID& server, std::uint16_t port,
                                        bool serviceChannel, std::string* greetingText);
  CLVSocket* FindSocket(const std::string& key, unsigned channel);
  int Close(const HostID& server, CLVSocket* socket, unsigned channel, CLVResponse* response,
            const std::string& closeCommand, bool trace);
  int StreamReply(const HostID& server, CLVSocket* socket, CLVResponse* response,
                  const std::string& commandName, ICustomCommandReceiver* receiver);
  int LoginSecure(const HostID& server, CLVResponse* response, const std::string& command);
  int FailLogin(CLVResponse* response);
  void TraceSend(const HostID& server, const std::string& commandName,
                 const std::string& command, const std::string& line);
  void TraceReply(const HostID& server, const std::string& commandName,
                  const std::string& reply);

  Profile profile_;
  const SocketProfile& socketProfile_;
  ILogSink& log_;
  std::unique_ptr<CLVConnectTransformTo> transform_;
  // One per server key, made on first use and kept with the table.
  struct ServerLane {
    std::recursive_mutex lock;  // held over every operation on the server, network waits included
    std::vector<std::uint8_t> streamBuffer;
  };
  ServerLane& Lane(const std::string& key);

  std::mutex transformLock_;  // the transform keeps the last refusal
  std::mutex mapsLock_;       // guards the maps' structure (and the lanes') for AbortReceive
  std::map<std::string, std::unique_ptr<ServerLane>> lanes_;
  std::vector<std::unique_ptr<CLVSocket>> mainConnections_;
  std::map<std::string, Channels> channels_;
  std::map<std::string, std::unique_ptr<CLVSocket>> serviceChannels_;
};
