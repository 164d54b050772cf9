/*
 * Lets one process find and drive a window of another over Unix sockets, with both ends of the
 * exchange here. On the serving end PublishedWindow listens on a socket file named after the
 * window's class; bytes gather until ParseRequest has a whole request, Handle runs it, and the
 * reply carries the result with the window's class name and text. On the calling end
 * RemoteWindow::Find lists the folder, asks the candidates to describe themselves and keeps the
 * matching path, to which later calls connect afresh through Exchange. The serving end runs in
 * Qt's event loop, while the calling end blocks its thread.
 */
#include "platform/ui/window/remote_window.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/desktop_session.h"
#include "platform/os/name_hash.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// One request: magic, kind, command, code, copy-data kind, payload size, then the payload; all
// little-endian. The reply: the result, then the window's class name and text, each with its
// length before it.
constexpr uint32_t kMagic = 0x3157564C;  // "LVW1"
// 28 bytes: magic at offset 0, kind at 4, command at 8, code at 12, copy-data kind at 16, payload
// size at 24. ParseRequest reads by these offsets and Exchange writes in this order, so a change
// must be made in both.
constexpr size_t kRequestHead = 4 + 4 + 4 + 4 + 8 + 4;
constexpr uint32_t kMaxReplyText = 64 * 1024;
// The numbers travel between processes, so renumbering one breaks the exchange with a process that
// still uses the old numbers.
enum Kind : uint32_t { kDescribe = 1, kPostCommand = 2, kCopyData = 3, kBringToFront = 4 };
constexpr int kRequestTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 5000;
// Copy data is handled while the sender waits, as a sent message is; the handler may resolve
// names and connect to servers.
constexpr int kCopyDataAnswerTimeoutMs = 120000;

// Lowest byte first: 0x0102 in 4 bytes goes out as 02 01 00 00.
void PutUint(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t GetUint(const char* in, int bytes) {
  uint64_t value = 0;
  // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended and setting all
  // the higher bits.
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(static_cast<uint8_t>(in[i])) << (8 * i);
  return value;
}

void PutText(std::string& out, std::string_view text) {
  // Cut to the length that Exchange accepts; a longer text would make the caller refuse the whole
  // answer.
  const std::string_view kept = text.substr(0, kMaxReplyText);
  PutUint(out, kept.size(), 4);
  out.append(kept);
}

// Sockets are named by a hash of the class name (names may be long or hold any character),
// the process and a serial; the class name itself is checked in the answer.
std::string ClassKey(std::string_view class_name) { return os::NameHashText(class_name); }

// Tells apart windows of the same class published by one process; the first one gets 1.
std::atomic<uint32_t> g_serial{0};

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool IsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // Anything that keeps the peer from being identified, a negative descriptor included, counts as
  // another user.
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == geteuid();
}

struct Request {
  uint32_t kind = 0;
  int command = 0;
  int code = 0;
  uint64_t copy_kind = 0;
  std::string payload;
};

// The bytes of a whole request once `buffer` holds one; nullopt while more must come. `bad` is
// set for a request that can never become valid.
std::optional<Request> ParseRequest(const QByteArray& buffer, bool& bad) {
  // Until the 28 bytes of the head are there, the size field cannot be read.
  if (buffer.size() < static_cast<qsizetype>(kRequestHead)) return std::nullopt;
  const char* in = buffer.constData();
  const uint32_t size = static_cast<uint32_t>(GetUint(in + 24, 4));
  // Checked as soon as the head is in, so a wrong or oversized request is refused without
  // gathering its payload first.
  if (GetUint(in, 4) != kMagic || size > kMaxRemoteCopyData) {
    bad = true;
    return std::nullopt;
  }
  if (buffer.size() < static_cast<qsizetype>(kRequestHead + size)) return std::nullopt;
  // A connection carries one request, so bytes beyond it make it invalid. With a payload size of
  // 10, 37 bytes wait for more, 38 are a request and 39 are bad.
  if (buffer.size() > static_cast<qsizetype>(kRequestHead + size)) {
    bad = true;
    return std::nullopt;
  }
  Request request;
  request.kind = static_cast<uint32_t>(GetUint(in + 4, 4));
  // The step through int32_t brings negative values back: -1 travels as 0xFFFFFFFF and is -1 again
  // here.
  request.command = static_cast<int>(static_cast<int32_t>(GetUint(in + 8, 4)));
  request.code = static_cast<int>(static_cast<int32_t>(GetUint(in + 12, 4)));
  request.copy_kind = GetUint(in + 16, 8);
  request.payload.assign(in + kRequestHead, size);
  return request;
}

// Runs one request on the UI thread; nullopt when it names nothing the window does.
std::optional<int64_t> Handle(WindowHandle handle, const Request& request) {
  switch (request.kind) {
    case kDescribe:
      return 1;
    case kPostCommand:
      return Window::Post(handle, msg::kCommand, MakeParam(request.command, request.code), 0) ? 1 : 0;
    case kCopyData: {
      // `data` and its pointer refer to this call's stack and to the request's payload, so a
      // message handler must copy whatever it wants to keep after it returns. An empty payload is
      // passed as a null pointer with size 0.
      const CopyData data{static_cast<uintptr_t>(request.copy_kind), static_cast<uint32_t>(request.payload.size()),
                          request.payload.empty() ? nullptr : request.payload.data()};
      return static_cast<int64_t>(Window::Send(handle, msg::kCopyData, 0, reinterpret_cast<intptr_t>(&data)));
    }
    case kBringToFront:
      if (Window* window = Window::FromHandle(handle)) window->BringToFront();
      // Answers 1 even if the window was not found; the caller looks the handle up again and sends
      // no reply once the window is gone.
      return 1;
    default:
      return std::nullopt;
  }
}

// A whole write or read on a connected socket within the time left; false on failure.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a peer that has closed into an error return; otherwise SIGPIPE would by
    // default end this process.
    const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

// Takes a point in time rather than a duration, so several reads of one answer share a single
// limit. A size of 0 succeeds at once, which is how an empty text is read.
bool ReadAll(int fd, char* out, size_t size, std::chrono::steady_clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    // Worked out anew on each turn, so neither a slow trickle of bytes nor repeated signals can
    // stretch the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = recv(fd, out + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    // 0 means the peer closed before the full size arrived, as it does when the serving end aborts
    // a request.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

struct Answer {
  int64_t result = 0;
  std::string class_name;
  std::string text;
};

// Find removes the socket file on kGone, so kSilent must cover every failure that does not show
// the listener to be gone, such as a timeout or a lack of descriptors.
enum class Reach { kAnswered, kGone, kSilent };

// One exchange with the socket at `path`. kGone: nobody listens there any more.
Reach Exchange(const std::string& path, uint32_t kind, int command, int code, uint64_t copy_kind,
               std::span<const uint8_t> payload, int timeout_ms, Answer& answer) {
  sockaddr_un address{};
  // The path needs room for its terminating zero: with the 108 bytes of Linux, 107 characters are
  // the most that fit.
  if (path.size() >= sizeof address.sun_path) return Reach::kSilent;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reach::kSilent;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    close(fd);
    // ECONNREFUSED means a socket file is left with no listener behind it, ENOENT that the file
    // itself has gone.
    return error == ECONNREFUSED || error == ENOENT ? Reach::kGone : Reach::kSilent;
  }
  std::string request;
  PutUint(request, kMagic, 4);
  PutUint(request, kind, 4);
  PutUint(request, static_cast<uint32_t>(command), 4);
  PutUint(request, static_cast<uint32_t>(code), 4);
  PutUint(request, copy_kind, 8);
  PutUint(request, payload.size(), 4);
  request.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool ok = WriteAll(fd, request);
  char head[12];
  // The fixed start of the reply: 8 bytes of result and 4 of the class name's length.
  ok = ok && ReadAll(fd, head, 12, deadline);
  if (ok) {
    answer.result = static_cast<int64_t>(GetUint(head, 8));
    const uint32_t class_size = static_cast<uint32_t>(GetUint(head + 8, 4));
    // The length is checked before the resize, so a wrong one cannot ask for up to 4 GiB of
    // memory.
    ok = class_size <= kMaxReplyText;
    if (ok) {
      answer.class_name.resize(class_size);
      char text_size[4];
      ok = ReadAll(fd, answer.class_name.data(), class_size, deadline) && ReadAll(fd, text_size, 4, deadline);
      // `text_size` holds nothing usable if a read failed, hence the 0.
      const uint32_t size = ok ? static_cast<uint32_t>(GetUint(text_size, 4)) : 0;
      ok = ok && size <= kMaxReplyText;
      if (ok) {
        answer.text.resize(size);
        ok = ReadAll(fd, answer.text.data(), size, deadline);
      }
    }
  }
  close(fd);
  // On kSilent `answer` may be half filled, so callers look at it only after kAnswered.
  return ok ? Reach::kAnswered : Reach::kSilent;
}

}  // namespace

namespace {

// Makes `folder` (mode 0700) when missing; false with `error` set unless it is the user's own.
bool MakeOwnFolder(const std::string& folder, std::string* error) {
  // A folder that already exists is no failure here; the check below decides whether it will do.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error != nullptr) *error = "cannot make the window folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // lstat does not follow links, so a symbolic link under this name is refused as not a folder.
  // Any permission for group or others is refused too: 0750 & 077 leaves 050, while 0700 leaves 0.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    if (error != nullptr) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      *error = "the window folder " + folder + " is not the user's own (owner " + std::to_string(info.st_uid) +
               ", mode " + mode + (S_ISDIR(info.st_mode) ? "" : ", not a folder") + ")";
    }
    return false;
  }
  return true;
}

}  // namespace

// Publishing and finding both take the folder from here, which is what makes them meet.
std::string RemoteWindowFolder(std::string* error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A runtime folder that is unset or not absolute is passed over; user 1000 then gets
  // /tmp/lumivane-windows-1000.
  const std::string user_folder = runtime != nullptr && runtime[0] == '/'
                                      ? std::string(runtime) + "/lumivane-windows"
                                      : "/tmp/lumivane-windows-" + std::to_string(getuid());
  // A window is found on its own desktop only: one folder per desktop session of the user.
  const std::string folder = user_folder + "/" + os::DesktopSessionKey();
  // The order matters, as mkdir makes one level only and the session folder lies inside the
  // user's.
  if (!MakeOwnFolder(user_folder, error) || !MakeOwnFolder(folder, error)) return {};
  return folder;
}

struct PublishedWindow::State {
  WindowHandle handle = 0;
  std::string class_name;
  std::string path;
  std::string error;
  // Null unless listening succeeded; published() and the destructor go by this.
  std::unique_ptr<QLocalServer> server;
};

PublishedWindow::PublishedWindow(Window& window) : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (!window.IsCreated()) {
    s.error = "the window to publish does not exist";
    return;
  }
  s.handle = window.handle();
  s.class_name = window.class_name();
  const std::string folder = RemoteWindowFolder(&s.error);
  if (folder.empty()) return;
  s.path = folder + "/" + ClassKey(s.class_name) + "-" + std::to_string(getpid()) + "-" + std::to_string(++g_serial);
  s.server = std::make_unique<QLocalServer>();
  s.server->setSocketOptions(QLocalServer::UserAccessOption);
  // A process that ended without cleaning up may have left a file of this name if its process
  // number has come round again, and listen would fail on it.
  QLocalServer::removeServer(QString::fromStdString(s.path));
  if (!s.server->listen(QString::fromStdString(s.path))) {
    s.error = "cannot publish window class " + s.class_name + " at " + s.path + ": " + s.server->errorString().toStdString();
    s.server.reset();
    return;
  }
  // Only the user may reach the socket, and only the user's processes are answered.
  ::chmod(s.path.c_str(), 0600);
  QLocalServer* server = s.server.get();
  // The handlers keep the handle, not the Window, which may be destroyed while the server still
  // listens; they look it up for each request.
  const WindowHandle handle = s.handle;
  QObject::connect(server, &QLocalServer::newConnection, server, [server, handle] {
    while (QLocalSocket* connection = server->nextPendingConnection()) {
      // Decided before any byte of the connection is read.
      if (!IsSameUser(static_cast<int>(connection->socketDescriptor()))) {
        connection->abort();
        connection->deleteLater();
        continue;
      }
      QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
      // Counted from the moment the connection is taken up. With the connection as its context,
      // the timer does nothing once that is deleted.
      QTimer::singleShot(kRequestTimeoutMs, connection, [connection] { connection->abort(); });
      // A request may arrive in pieces over several readyRead signals; the buffer lives as long as
      // the handler that holds it.
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(connection, &QLocalSocket::readyRead, connection, [connection, buffer, handle] {
        buffer->append(connection->readAll());
        bool bad = false;
        const std::optional<Request> request = ParseRequest(*buffer, bad);
        if (bad) {
          connection->abort();
          return;
        }
        if (!request) return;
        // Emptied before the handler runs: if that runs an event loop and readyRead comes again,
        // the same request would otherwise be carried out twice.
        buffer->clear();
        Window* window = Window::FromHandle(handle);
        const std::optional<int64_t> result = window == nullptr ? std::nullopt : Handle(handle, *request);
        window = Window::FromHandle(handle);  // the handler may have destroyed it
        if (!result || window == nullptr) {
          connection->abort();
          return;
        }
        std::string reply;
        PutUint(reply, static_cast<uint64_t>(*result), 8);
        PutText(reply, window->class_name());
        PutText(reply, window->GetText());
        connection->write(reply.data(), static_cast<qint64>(reply.size()));
        // Unlike abort, this lets the bytes still waiting go out before the connection closes.
        connection->disconnectFromServer();
      });
    }
  });
}

PublishedWindow::~PublishedWindow() {
  if (state_->server) {
    state_->server->close();
    state_->server.reset();
    ::unlink(state_->path.c_str());
  }
}

bool PublishedWindow::published() const { return state_->server != nullptr; }
const std::string& PublishedWindow::error() const { return state_->error; }

std::optional<RemoteWindow> RemoteWindow::Find(std::string_view class_name, std::string_view text) {
  const std::string folder = RemoteWindowFolder(nullptr);
  if (folder.empty()) return std::nullopt;
  const std::string prefix = ClassKey(class_name) + "-";
  // This process answers on its UI thread, which a caller there would block: its own entries
  // are left out.
  const std::string own = prefix + std::to_string(getpid()) + "-";
  // The names are gathered first, so that no file is unlinked in the middle of the listing. The
  // dash that ends `own` matters: process 12 must not leave out the entries of process 123.
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (name.starts_with(prefix) && !name.starts_with(own)) names.emplace_back(name);
    }
    closedir(listing);
  }
  // Goes in the order of the directory listing, which is no particular one, so among several
  // matches any may be taken. Each silent candidate can hold the caller for up to 5 seconds of
  // waiting.
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    Answer answer;
    const Reach reach = Exchange(path, kDescribe, 0, 0, 0, {}, kAnswerTimeoutMs, answer);
    if (reach == Reach::kGone) ::unlink(path.c_str());
    // Different class names could share a hash, so the name in the answer decides.
    if (reach != Reach::kAnswered || answer.class_name != class_name) continue;
    if (!text.empty() && answer.text != text) continue;
    return RemoteWindow(path, std::move(answer.class_name), std::move(answer.text));
  }
  return std::nullopt;
}

bool RemoteWindow::PostCommand(int command, int code) const {
  Answer answer;
  // An answer alone is not enough: the result is 0 when the window's process could not post the
  // message.
  return Exchange(path_, kPostCommand, command, code, 0, {}, kAnswerTimeoutMs, answer) == Reach::kAnswered &&
         answer.result == 1;
}

std::optional<intptr_t> RemoteWindow::SendCopyData(uintptr_t kind, std::span<const uint8_t> data) const {
  // The other end would drop a larger request without a reply; 4,194,304 bytes still go, one more
  // does not.
  if (data.size() > kMaxRemoteCopyData) return std::nullopt;
  Answer answer;
  if (Exchange(path_, kCopyData, 0, 0, kind, data, kCopyDataAnswerTimeoutMs, answer) != Reach::kAnswered) return std::nullopt;
  // A result of 0 is a real answer from the window, distinct from nullopt.
  return static_cast<intptr_t>(answer.result);
}

bool RemoteWindow::BringToForeground() const {
  Answer answer;
  // True says that the window's process answered, not that the window did reach the front.
  return Exchange(path_, kBringToFront, 0, 0, 0, {}, kAnswerTimeoutMs, answer) == Reach::kAnswered;
}

}  // namespace ui
