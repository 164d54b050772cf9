// The parameters of a mirrored-device creation on two or three nodes, as a script hands them
// to CreateDevice: a Parameters object with every node's host, login, image, target, ALUA mark,
// channels and CHAP values, and a child bag per node with the image file to create. The
// scripted-peer tests and the real-node tests build their creations from it, so that both
// send the same creation.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ptr.h"

struct IDispatch;

namespace lumivanex::testing {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// What differs between one set of nodes and another.
struct CreationNodes {
  // The login password of node N ("root") at index N-1; their number is the number of nodes
  // (2 or 3). Node 1's is not part of the bag (the script is logged in to it already).
  std::vector<std::string> passwords;
  // Node N's image folder at index N-1; "D:\nN" for a node without one.
  std::vector<std::string> folders;
  // The size of every image to create, in MiB.
  std::string image_mib = "16";

  size_t count() const { return passwords.size(); }
  std::string FolderOf(size_t n) const;
};

// The bag of a creation on `nodes`, then `changes` (a value "\x7f" drops the key). Node N's
// image is "<folder>\disk.img" unless `images` names another for the node, or null for no
// child bag (no image to create).
com::Ptr<IDispatch> MirroredCreationBag(const CreationNodes& nodes, const Pairs& changes = {},
                                        const std::map<size_t, const char*>& images = {});

// The target names a creation on nodes 127.B.0.N gives when it is given no names: the naming
// authority, the node's address and its alias ("disk-haN").
std::string MirroredCreationTarget(size_t n);

}  // namespace lumivanex::testing
