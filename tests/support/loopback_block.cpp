#include "tests/support/loopback_block.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace test_support {
namespace {

// Nodes and peers of a group use addresses 1 to this, each with the three standard ports.
constexpr size_t kProbedNodes = 4;
constexpr uint16_t kStandardPorts[] = {3260, 3261, 3262};

std::string LockPath(unsigned block) {
  return "/tmp/lumivane-loopback-block-" + std::to_string(block) + ".lock";
}

std::string AddressIn(unsigned block, size_t n) {
  return "127." + std::to_string(block) + ".0." + std::to_string(n);
}

// Whether every standard port of the block's first addresses can be bound: a node a killed
// test left running would otherwise meet the next holder of its block.
bool AddressesFree(unsigned block, std::string* busy) {
  for (size_t n = 1; n <= kProbedNodes; ++n) {
    for (const uint16_t port : kStandardPorts) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      const int reuse = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      inet_pton(AF_INET, AddressIn(block, n).c_str(), &address.sin_addr);
      const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (!bound) {
        *busy = AddressIn(block, n) + ":" + std::to_string(port) + " is in use";
        return false;
      }
    }
  }
  return true;
}

// The lock file's descriptor with the block's lock taken, or -1 with `why`. The file may be
// another user's (a test that runs as another user), so it is opened for reading: flock needs
// no more.
int TakeLock(unsigned block, std::string* why) {
  const std::string path = LockPath(block);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = path + ": " + std::strerror(errno);
    return -1;
  }
  int taken;
  while ((taken = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (taken != 0) {
    *why = "block " + std::to_string(block) + " is held by another process";
    close(fd);
    return -1;
  }
  if (!AddressesFree(block, why)) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Holding {
  std::mutex lock;
  unsigned block = 0;  // 0: none claimed yet
  int fd = -1;         // kept open until the process ends: that is the claim
};

Holding& ThisProcess() {
  static Holding holding;
  return holding;
}

}  // namespace

unsigned LoopbackBlock::Number() {
  Holding& holding = ThisProcess();
  std::lock_guard<std::mutex> hold(holding.lock);
  if (holding.block != 0) return holding.block;
  // Start where the process id points, so processes started together rarely try the same
  // blocks in turn.
  constexpr unsigned kBlocks = kLastTestBlock - kFirstTestBlock + 1;
  const unsigned start = unsigned(getpid()) % kBlocks;
  std::string why;
  for (unsigned tried = 0; tried < kBlocks; ++tried) {
    const unsigned block = kFirstTestBlock + (start + tried) % kBlocks;
    const int fd = TakeLock(block, &why);
    if (fd < 0) continue;
    holding.block = block;
    holding.fd = fd;
    return block;
  }
  std::fprintf(stderr, "no loopback block is free for this test's nodes (last: %s)\n", why.c_str());
  std::abort();
}

std::string LoopbackBlock::Address(size_t n) { return AddressIn(Number(), n); }

bool LoopbackBlock::Claim(unsigned block, std::string* error) {
  Holding& holding = ThisProcess();
  std::lock_guard<std::mutex> hold(holding.lock);
  if (holding.block == block) return true;
  if (holding.block != 0) {
    *error = "this process holds loopback block " + std::to_string(holding.block) + " already";
    return false;
  }
  if (block == 0 || block > 255) {
    *error = "loopback block " + std::to_string(block) + " is not one of 1 to 255 (127.B.0.N)";
    return false;
  }
  const int fd = TakeLock(block, error);
  if (fd < 0) return false;
  holding.block = block;
  holding.fd = fd;
  return true;
}

}  // namespace test_support
