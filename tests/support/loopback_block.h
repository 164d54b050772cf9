// The block of loopback addresses a test process's storage nodes and scripted peers listen on:
// node N of the block is 127.B.0.N with the standard ports (control 3261, service channel
// 3262, iSCSI 3260), which partner links and every product default expect. Each process claims
// a block of its own, so groups of nodes of different tests run side by side.
//
// A block is claimed with a lock file per block (/tmp/lumivane-loopback-block-B.lock) taken
// without waiting: a block another process holds, or one whose addresses something still
// listens on, is passed over for the next. The claim lasts until the process ends, so every
// group of nodes and peers of one process, one test after another, shares one block and the
// addresses a test computes stay those its nodes listen on. Block 1 is left to people
// (lumivane-mirror-nodes runs there unless told otherwise); tests take blocks 2 to 254.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

class LoopbackBlock {
 public:
  static constexpr unsigned kPeopleBlock = 1;
  static constexpr unsigned kFirstTestBlock = 2;
  static constexpr unsigned kLastTestBlock = 254;

  // This process's block: the one Claim took, or else one claimed from the tests' range now.
  // Aborts the process with a message when every block is taken (nothing could run).
  static unsigned Number();
  // "127.B.0.<n>" of this process's block.
  static std::string Address(size_t n);
  // An address of this process's block where nothing of the suite listens (no group of nodes
  // comes near this node number), for a partner or server that must never answer: a test's
  // connections to it stay inside its own block.
  static constexpr size_t kSilentNode = 200;
  static std::string SilentAddress() { return Address(kSilentNode); }

  // Claims `block` for this process before anything asked for one (a program that places its
  // nodes where its user says). False with `error` when another process holds it, something
  // listens on its addresses, or this process holds another block already.
  static bool Claim(unsigned block, std::string* error);
};

}  // namespace test_support
