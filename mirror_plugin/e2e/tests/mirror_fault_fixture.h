// The fixture of the fault table on the network bed: a two- or three-node mirror whose nodes
// each run in a network namespace of their own, with the short fault times unless a row needs
// the product's, started, synchronised and serving; what every
// row checks at its end (every acknowledged write through every node, equal images); and a
// probe of the node a fault left aside (whether it takes a write, whether it serves older
// data). One test thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/network_bed/network_bed.h"

namespace duplane::e2e {

using test_support::MirrorNodes;
using test_support::NetworkBed;
using Channel = NetworkBed::Channel;

inline constexpr uint64_t kFaultImageMib = 8;
inline constexpr size_t kFaultWrites = 60;
inline constexpr std::chrono::seconds kFaultStepLimit{90};
inline constexpr std::chrono::seconds kCutLimit{300};  // no cut of a row outlives this
// A node learns that a partner is gone when a partner command times out and the heartbeat ping
// that follows does too: a few of the service's SCSI command send time-outs (4 s with the short
// fault times the rows run with, 15 s with the product's).
inline constexpr std::chrono::seconds kDecisionLimit{180};
inline constexpr char kProbeInitiator[] = "iqn.2026-12.local.lumivane:fault-probe";
// The probe's block lies past the writer's slots.
inline constexpr uint64_t kProbeBlock =
    VerifyingWriter::kFirstBlock + VerifyingWriter::kSlots * VerifyingWriter::kSlotBytes / 512;
inline constexpr size_t kProbeBytes = 4096;
inline constexpr size_t kSlotRangeBytes = VerifyingWriter::kSlots * VerifyingWriter::kSlotBytes;

class MirrorFaultTest : public ::testing::Test {
 protected:
  // `prepare` runs once the nodes' folders exist, before any node starts; `type` is the initial
  // synchronisation's; `times` how long the nodes take to decide on a fault; `image_mib` the
  // device's size.
  void StartMirror(size_t count, bool delayed_pair = false, const std::function<void()>& prepare = {},
                   uint32_t type = MirrorNodes::kClear,
                   MirrorNodes::FaultTimes times = MirrorNodes::FaultTimes::kShort,
                   uint64_t image_mib = kFaultImageMib) {
    const std::string unavailable = NetworkBed::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    bed_ = std::make_unique<NetworkBed>(count, delayed_pair);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    mirror_ = std::make_unique<MirrorNodes>(count, test_support::NodeOptions{std::nullopt, node_arguments_, 30000},
                                            bed_->Placements(), times);
    if (prepare) prepare();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(mirror_->Start(&error)) << error;
    ASSERT_TRUE(mirror_->Create(image_mib, &error)) << error;
    ASSERT_TRUE(mirror_->Synchronize(type, kFaultStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  }

  // Two nodes as they are (sparse and empty, not cleared), node 2's image folder on a disk of
  // `mib` MiB: the folder's path.
  std::string StartMirrorWithNode2OnASmallDisk(uint32_t mib) {
    std::string images;
    StartMirror(
        2, false,
        [&] {
          images = mirror_->nodes().node(2).data_folder + "/volumes/C/images";
          std::string error;
          ASSERT_TRUE(bed_->MountSmallDisk(images, mib, &error)) << error;
        },
        MirrorNodes::kAsIs);
    return images;
  }

  // Once the nodes are back in step: every acknowledged write through every node, and equal
  // images.
  void ExpectEveryWriteEverywhere(VerifyingWriter& writer) {
    writer.Stop();
    std::string error;
    ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
    for (size_t n = 1; n <= mirror_->count(); ++n) EXPECT_EQ(writer.Verify(n), "") << "node " << n << Output();
    const uint64_t bytes = kFaultImageMib << 20;
    const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), 0, bytes);
    for (size_t n = 2; n <= mirror_->count(); ++n) {
      EXPECT_TRUE(ImageBytes(mirror_->ImagePath(n), 0, bytes) == first)
          << "the images of nodes 1 and " << n << " differ" << Output();
    }
  }

  // Whether `holds` becomes true of node `n`'s description within the step limit.
  template <typename Holds>
  bool EventuallyDescribes(size_t n, Holds holds) {
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    while (!holds(mirror_->Description(n))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The node changes its state on its own threads; ask again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  // What the node a fault left aside does for a client, with the writer stopped: whether it
  // acknowledges a write (the probe block), and the first of the writer's slots it reads back
  // otherwise than the node that `kept` the device (empty when it reads none, or the same).
  struct Side {
    bool writable = false;
    std::string stale;
    std::vector<uint8_t> probe;  // what it acknowledged
  };
  Side Probe(VerifyingWriter& writer, size_t aside, size_t kept) {
    Side side;
    auto kept_session = SessionTo(*mirror_, kept, kProbeInitiator);
    const std::vector<uint8_t> current =
        kept_session ? ReadThrough(kept_session.get(), VerifyingWriter::kFirstBlock, kSlotRangeBytes)
                     : std::vector<uint8_t>();
    EXPECT_EQ(writer.Verify(kept), "") << "node " << kept << " kept the device without every write";
    auto session = SessionTo(*mirror_, aside, kProbeInitiator);
    if (!session) return side;
    const std::vector<uint8_t> read = ReadThrough(session.get(), VerifyingWriter::kFirstBlock, kSlotRangeBytes);
    if (!read.empty() && !current.empty() && read != current) {
      size_t slot = 0;
      while ((slot + 1) * VerifyingWriter::kSlotBytes <= read.size() &&
             std::equal(read.begin() + slot * VerifyingWriter::kSlotBytes,
                        read.begin() + (slot + 1) * VerifyingWriter::kSlotBytes,
                        current.begin() + slot * VerifyingWriter::kSlotBytes)) {
        ++slot;
      }
      side.stale = "slot " + std::to_string(slot);
    }
    side.probe = RandomBytes(kProbeBytes, uint32_t(aside));
    std::vector<uint8_t> data = side.probe;
    side.writable = WriteThrough(session.get(), kProbeBlock, data);
    if (!side.writable) side.probe.clear();
    return side;
  }

  std::string HeaderPath(size_t n) {
    const std::string image = mirror_->ImagePath(n);
    return image.substr(0, image.rfind('.')) + ".lvdsk";
  }
  static std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.flush()) << path;
  }

  std::string Output() { return mirror_ ? NodeLogs(*mirror_) : std::string(); }

  // More arguments for every node's command line, set before StartMirror.
  std::vector<std::string> node_arguments_;
  std::unique_ptr<NetworkBed> bed_;
  std::unique_ptr<MirrorNodes> mirror_;
};

}  // namespace duplane::e2e
