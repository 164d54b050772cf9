#pragma once

#include <string>

class SnapShotsTree;

// Whether a snapshot anywhere in the forest carries `name` exactly.
bool HasSnapshotNamed(const SnapShotsTree& tree, const std::string& name);
