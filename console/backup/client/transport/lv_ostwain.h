#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "platform/os/dynamic_library.h"

class QuarlenCommand;

// The 108-byte record that the transport library's "pluginInfo" fills: its own version at 0..7
// (major, minor, revision, reserved, build) and its interface version at 8..15; the rest is not
// read. The console's expected record has the same shape.
struct OstwainPluginInfo {
  static constexpr std::size_t kSize = 108;
  std::array<uint8_t, kSize> bytes{};

  uint8_t Byte(std::size_t offset) const { return bytes[offset]; }
  uint32_t Word(std::size_t offset) const;
  // The interface half: the four bytes at 8..11 as one word and the build at 12.
  uint32_t InterfaceVersionWord() const { return Word(8); }
  uint32_t InterfaceBuild() const { return Word(12); }
};

// The console's own record: version 2.3.1 build 2479, interface version 2.3.1 build 2227, the
// rest zero. Only the interface half is compared with the library's.
OstwainPluginInfo GetExpectedOstwainVersion();

// The console's binding to the backup product's transport library ("ostwain"), through which
// every backup command leaves and every answer arrives. It loads the library by an absolute
// path, checks its interface version, registers its callbacks (an answer, a new connection and,
// where the library offers it, a connection its server ended) and releases the library.
//
// One per process (the console's globals make it with the transport-callback lock); its binding
// state is process-wide, since the library calls back into plain functions. Load and Unload
// belong to the application's start-up and exit thread; while bound, the library calls back on
// its own threads, one delivery at a time under the callback lock, and any
// thread may send (SendQuarlenCommand).
class LVOstwain {
 public:
  static constexpr const char* kLibraryFileName = "ostwain.so";

  explicit LVOstwain(CriticalSection& callbackLock);
  LVOstwain(const LVOstwain&) = delete;
  LVOstwain& operator=(const LVOstwain&) = delete;
  // Unloads a bound library.
  virtual ~LVOstwain();

  // Binds the library in the program's library folder (the application folder's "../lib"); see
  // the path form.
  bool LoadOstwainLibrary();
  // Binds the library at `absolutePath` (a relative path or a bare name is refused: no search
  // path is ever used). True only once it is loaded, its interface version matches and both
  // callbacks are registered; every failure is logged once, unloads what was loaded and leaves
  // the binding unbound. A second binding while one is bound is refused.
  bool LoadOstwainLibrary(const std::string& absolutePath);
  // The start-up hook: binds the library when the backup product is enabled
  // (IsBackupProductEnabled), else binds nothing and returns false.
  bool InitOstwainLibrary();
  // Frees a bound library and forgets its entry points ("OstwainLibrary unloaded successfully!");
  // nothing when none is bound. Every reader thread of the library has ended when it returns.
  void UnloadOstwainLibrary();
  bool IsBound() const;
  // The library's record as its "pluginInfo" last filled it (all zero before).
  const OstwainPluginInfo& GetPluginInfo() const { return pluginInfo_; }

  // The delivery of a message that answers no pending command: only an event notification
  // (0x4002) on a connection a backup server of the storage holds reaches that server, the
  // first in storage order; everything else is dropped without a log line.
  static void DispatchUnsolicited(uint32_t connection, uint32_t code, uint32_t context,
                                  uint32_t value3, uint32_t value2, const void* buffer,
                                  uint32_t size);

  CriticalSection& GetCallbackLock() { return callbackLock_; }

 private:
  // Logs `text` with `code`, frees the library and forgets the entry points; returns false.
  bool FailBinding(uint32_t code, const std::string& text);
  void Forget();

  CriticalSection& callbackLock_;
  os::DynamicLibrary module_;
  OstwainPluginInfo pluginInfo_;
};

// Sends one command through the bound library: registers it with the command manager, stamps its
// send tick and hands its code, addressing values and payload to the library, which has taken
// the payload when the call returns. 0 on success; non-zero when no library is bound (nothing is
// registered or sent) or the library refused it (the command leaves the pending table again).
// Any thread.
uint32_t SendQuarlenCommand(const SharedPtr<QuarlenCommand>& command);

// Closes a connection of the bound library (its reader ends; commands pending on it are left to
// their time-outs: only a server's own end of the stream ends them at once, through the
// library's disconnect callback). 0 on success; non-zero when nothing is bound or the library knows no such
// connection. Any thread.
uint32_t CloseQuarlenConnection(uint32_t connection);

// The application's start-up and exit steps: bind through the start-up hook (the outcome is kept
// in IsBackupTransportLoaded) and release the library.
void BindBackupTransport(LVOstwain& binding);
void ReleaseBackupTransport(LVOstwain& binding);
bool IsBackupTransportLoaded();
