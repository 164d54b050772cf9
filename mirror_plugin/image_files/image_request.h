// The "CreateImage" control request: its path checked against the image folders when the
// request pair is met, its parameters gathered from any position, and the image made after the
// scan. Runs on the control request's thread; reads the folder table only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/browser/path_confinement.h"

namespace duplane {

struct ImageParameters {
  uint64_t size_mb = 0;
  std::optional<std::string> size_refused;  // a "Size" that is no megabytes whose bytes fit
  bool flat = false;
  bool zero_out = false;
  bool compressed = false;
  bool encrypted = false;
  bool deferred_init = false;
  bool no_init = false;
  std::string user;
  std::string password;  // never logged

  // The creation flags these parameters ask for.
  uint32_t Flags() const;
};

// Takes the pair into `parameters` when it is one of the request's parameters ("Size", "Flat",
// "ZeroOut", "Compressed", "Encrypted", "DeferredInit", "NoInit", "Username", "Password",
// and "TargetName", "Async", which change nothing); false for any other name.
bool ReadImageParameter(ImageParameters& parameters, const char* name, const char* value);

// Checks the request's path, its real location included: empty when it is accepted (in
// `*accepted`), else the answer text.
std::string CheckImagePath(const ImageFolderTable& table, const std::string& path,
                           ConfinedPath* accepted);

// Makes the accepted image unless its size was refused or a file is in the way; the answer
// text.
std::string CreateRequestedImage(const ConfinedPath& accepted, const ImageParameters& parameters);

}  // namespace duplane
