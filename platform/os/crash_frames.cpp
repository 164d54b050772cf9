#include "platform/os/crash_frames.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/signal_safe_text.h"

namespace os::crash_frames {
namespace {

constexpr char kSymboliser[] = "addr2line";

char g_symboliser[PATH_MAX];

// One frame's module and its offset in it, as the symboliser looks it up.
struct Place {
  const char* module = nullptr;  // null: no file to look in
  uintptr_t offset = 0;
};

// The handler's own buffers (one report at a time: the handler is reset once it runs).
char g_program[64];
char g_offsets[kMaxFrames][20];
const char* g_arguments[8 + kMaxFrames + 1];

Place PlaceOf(void* frame, bool return_address) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(frame) - (return_address ? 1 : 0);
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
      module == nullptr) {
    return {};
  }
  // The program itself has no name in the loader's list; its file is the process's.
  const char* file = module->l_name[0] == '\0' ? g_program : module->l_name;
  if (file[0] != '/') return {};
  return {file, address - module->l_addr};
}

bool SameModule(const Place& a, const Place& b) {
  if (a.module == nullptr || b.module == nullptr) return a.module == b.module;
  return std::string_view(a.module) == std::string_view(b.module);
}

void WriteToAll(const int* fds, int fd_count, const char* data, size_t size) {
  for (int i = 0; i < fd_count; ++i) {
    if (fds[i] >= 0) WriteAll(fds[i], data, size);
  }
}

// Runs the symboliser over `count` places of one module and copies what it prints.
void Symbolise(const Place* places, int count, const int* fds, int fd_count) {
  int argument = 0;
  for (const char* fixed : {static_cast<const char*>(g_symboliser), "-C", "-f", "-i", "-p", "-a", "-e"}) g_arguments[argument++] = fixed;
  g_arguments[argument++] = places[0].module;
  for (int i = 0; i < count; ++i) {
    SignalSafeText offset;
    offset.AppendHex(places[i].offset);
    size_t length = offset.size() < sizeof g_offsets[i] - 1 ? offset.size() : sizeof g_offsets[i] - 1;
    for (size_t at = 0; at < length; ++at) g_offsets[i][at] = offset.c_str()[at];
    g_offsets[i][length] = '\0';
    g_arguments[argument++] = g_offsets[i];
  }
  g_arguments[argument] = nullptr;

  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return;
  const pid_t child = vfork();
  if (child == 0) {
    // Both of the symboliser's streams go into the report; the pipe's end is inherited as 1.
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    // An environment of its own: what the program was run with (a preloaded library, a
    // sanitizer's options) is not the symboliser's to have.
    static char* const kNoEnvironment[] = {nullptr};
    execve(g_symboliser, const_cast<char* const*>(g_arguments), kNoEnvironment);
    _exit(127);
  }
  close(output[1]);
  if (child > 0) {
    char chunk[1024];
    for (;;) {
      const ssize_t got = read(output[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      WriteToAll(fds, fd_count, chunk, static_cast<size_t>(got));
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(output[0]);
}

}  // namespace

void Prepare() {
  g_symboliser[0] = '\0';
  const char* search = std::getenv("PATH");
  std::string_view folders = search != nullptr && *search != '\0' ? search : "/usr/bin:/bin";
  while (!folders.empty()) {
    const size_t end = folders.find(':');
    const std::string candidate = std::string(folders.substr(0, end)) + "/" + kSymboliser;
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    if (candidate[0] != '/' || candidate.size() >= sizeof g_symboliser || access(candidate.c_str(), X_OK) != 0) {
      continue;
    }
    candidate.copy(g_symboliser, candidate.size());
    g_symboliser[candidate.size()] = '\0';
    return;
  }
}

void WriteSourcePlaces(void* const* frames, int count, uintptr_t fault_pc, const int* fds, int fd_count) {
  if (g_symboliser[0] == '\0') return;
  if (count > kMaxFrames) count = kMaxFrames;
  SignalSafeText program;
  program.Append("/proc/").AppendDecimal(static_cast<uint64_t>(getpid())).Append("/exe");
  for (size_t at = 0; at <= program.size() && at < sizeof g_program; ++at) g_program[at] = program.c_str()[at];

  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<uintptr_t>(frames[i]) == fault_pc) first = i;
  }
  Place places[kMaxFrames];
  for (int i = first; i < count; ++i) {
    // The interrupted instruction itself is exact; every other frame is where a call returns to.
    places[i] = PlaceOf(frames[i], reinterpret_cast<uintptr_t>(frames[i]) != fault_pc);
  }
  static constexpr char kHeading[] = "the stack in the source:\n";
  WriteToAll(fds, fd_count, kHeading, sizeof kHeading - 1);
  for (int run = first; run < count;) {
    int end = run + 1;
    while (end < count && SameModule(places[end], places[run])) ++end;
    if (places[run].module != nullptr) {
      SignalSafeText module;
      module.Append("in ").Append(places[run].module).Append(":\n");
      WriteToAll(fds, fd_count, module.c_str(), module.size());
      Symbolise(&places[run], end - run, fds, fd_count);
    }
    run = end;
  }
}

}  // namespace os::crash_frames
