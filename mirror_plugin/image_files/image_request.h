// The "CreateImage" control request: its path checked against the image folders when the
// request pair is met, its parameters gathered from any position, and the image made after the
// scan. Runs on the control request's thread; reads the folder table only.
#pragma once

#include <cstdint>
#include <string>

#include "mirror_plugin/browser/image_folders.h"

namespace duplane {

struct ImageParameters {
  uint64_t size_mb = 0;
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

// Checks the request's path: empty when it is accepted (its full Windows path in `*full`),
// else the answer text.
std::string CheckImagePath(const ImageFolderTable& table, const std::string& path,
                           std::string* full);

// Makes the accepted image unless a file is in the way; the answer text.
std::string CreateRequestedImage(const std::string& full, const ImageParameters& parameters);

}  // namespace duplane
