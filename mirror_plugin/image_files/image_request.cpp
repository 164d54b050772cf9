/*
 * Answers a request for a new image in three steps that share no state but what the caller passes
 * on. Name and value pairs are first folded into an ImageParameters, where a bad size is only
 * remembered. The path is checked against the folder table, which yields a ConfinedPath, and
 * creation then takes that accepted path with the gathered parameters. Failures of the path or the
 * creation come back as answer text, while an unknown parameter name comes back as false.
 */
#include "mirror_plugin/image_files/image_request.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "mirror_plugin/browser/path_resolution.h"
#include "mirror_plugin/image_files/image_creation.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr size_t kShownSize = 32;  // characters of a refused size that the answer repeats

}  // namespace

// Two members act inverted: a request that is not flat is sparse, and one that does not ask for
// zeroing takes the shortcut. Untouched parameters therefore give 0x80 | 0x40 = 0xC0, and only
// flat with zero_out and nothing else gives 0. kImageDeleteFirst is never set here.
uint32_t ImageParameters::Flags() const {
  uint32_t flags = 0;
  if (no_init) flags |= kImageNoInit;
  if (deferred_init) flags |= kImageDeferredInit;
  if (encrypted) flags |= kImageEncrypted;
  if (!flat) flags |= kImageSparse;
  if (!zero_out) flags |= kImageValidDataShortcut;
  if (compressed) flags |= kImageCompressed;
  return flags;
}

// Names match without regard to case, and a null value counts as empty text. True means only that
// the name is known: a refused size returns true as well and surfaces in CreateRequestedImage.
bool ReadImageParameter(ImageParameters& parameters, const char* name, const char* value) {
  auto is = [&](const char* n) { return ssc::EqualsNoCase(name, n); };
  const char* text = value != nullptr ? value : "";
  if (is("Size")) {
    // The bytes are the megabytes times 1048576: a number whose bytes do not fit is refused,
    // never wrapped into a smaller image.
    const std::string_view size = text;
    size_t digits = 0;
    uint64_t megabytes = 0;
    // The limit is 17592186044415 megabytes, the most whose bytes fit 64 bits. Comparing the
    // digits read with the whole length refuses trailing text such as "4x", and requiring at least
    // one digit refuses an empty value.
    const bool read =
        ParseLeadingDecimal(size, UINT64_MAX / kMegabyte, &megabytes, &digits) && digits > 0 &&
        digits == size.size();
    parameters.size_mb = read ? megabytes : 0;
    // Each "Size" overwrites both members, so a later valid one clears an earlier refusal.
    parameters.size_refused =
        read ? std::nullopt : std::optional<std::string>(std::string(size));
  } else if (is("Flat")) {
    parameters.flat = ParseBoolText(text);
  } else if (is("ZeroOut")) {
    parameters.zero_out = ParseBoolText(text);
  } else if (is("Compressed")) {
    parameters.compressed = ParseBoolText(text);
  } else if (is("Encrypted")) {
    parameters.encrypted = ParseBoolText(text);
  } else if (is("DeferredInit")) {
    parameters.deferred_init = ParseBoolText(text);
  } else if (is("NoInit")) {
    parameters.no_init = ParseBoolText(text);
  } else if (is("Username")) {
    parameters.user = text;
  } else if (is("Password")) {
    parameters.password = text;
  } else if (!is("TargetName") && !is("Async")) {
    return false;
  }
  return true;
}

// The checks run in a fixed order, folder, rights, characters, extension, real location, and the
// first that fails decides the answer. `*accepted` is written only after all of them pass.
std::string CheckImagePath(const ImageFolderTable& table, const std::string& path,
                           ConfinedPath* accepted) {
  LogDetail("Received CreateImage command");
  ResolvedPath named;
  const ImageFolder* folder = Browser_ParsePath(path, table, &named);
  if (folder == nullptr) {
    LogAlways("Only paths specified in 'imgdir' allowed");
    return "Failed: invalid path provided";
  }
  if ((folder->rights & kFolderCreate) == 0) {
    LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_DirCreate", "Mask mismatch (%x / %x)\n",
            folder->rights, kFolderCreate);
    LogAlways("Could not create image : insufficient rights");
    return "Failed : insufficient rights";
  }
  // A path that names the folder's own directory keeps its drive, whose colon is no fault.
  const size_t illegal = named.below.find_first_of("<>*|;:", IsAbsoluteWindowsPath(named.below) ? 2 : 0);
  if (illegal != std::string::npos) {
    LogAlways("Could not create image : provided path contains illegal characters : %d",
              static_cast<int>(illegal));
    return "Failed: operation cannot be completed.";
  }
  if (!Browser_DirCheckExtension(*folder, named.full)) {
    LogAlways("Could not create image : provided path has invalid extension");
    return "Failed: file has invalid extension. Allowed extensions are: '" +
           folder->extensions.substr(0, kPathCapacity) + "'";
  }
  // The text is fine; where it really leads must lie in the folder too.
  ConfinedPath resolved;
  // The text checks cannot see links, so the path is resolved on the host as well; a link that
  // leads out of the folder is refused here.
  if (Browser_ResolvePath(path, table, &resolved) == nullptr) {
    LogAlways("Only paths specified in 'imgdir' allowed");
    return "Failed: invalid path provided";
  }
  *accepted = std::move(resolved);
  return "";
}

std::string CreateRequestedImage(const ConfinedPath& accepted, const ImageParameters& parameters) {
  const std::string& full = accepted.full;
  // Tested before anything touches the disk, since size_mb is 0 for a refused size and must not be
  // taken for a request.
  if (parameters.size_refused) {
    // Enough of the value to recognise it; the answer stays one short line.
    const std::string shown = parameters.size_refused->substr(0, kShownSize);
    LogAlways("Could not create image : invalid size '%s'", shown.c_str());
    return "Failed: invalid image size '" + shown + "'.";
  }
  os::File file;
  const os::ErrorCode opened = file.Open(accepted.host, os::kAccessRead, os::kShareAll,
                                         os::FileDisposition::kOpenExisting);
  if (opened == os::kErrorSuccess) {
    LogAlways("File '%s' already exists!", full.c_str());
    return "Failed: file already exists";
  }
  // Only "file not found" shows that the name is free. Any other error, such as a denied open,
  // leaves that unknown and stops the request.
  if (opened != os::kErrorFileNotFound) {
    LogAlways("Path '%s' not valid!", full.c_str());
    return "Failed: operation cannot be completed.";
  }
  // The product cannot wrap for a size taken by ReadImageParameter, which caps the megabytes at
  // UINT64_MAX / kMegabyte.
  const uint32_t error = CreateNewImage(full, parameters.size_mb * kMegabyte, parameters.Flags(),
                                        parameters.user, parameters.password);
  switch (error) {
    case 0:
      return "Completed";
    case os::kErrorDiskFull:
      return "Failed: There is not enough space on the disk.";
    case os::kErrorNotSupported:
      // One code stands for both refusals, so the parameters choose the wording; when both were
      // asked for, encryption is named.
      return parameters.encrypted ? "Failed: encryption is not supported."
                                  : "Failed: compression is not supported.";
    default: {
      char text[512];
      std::snprintf(text, sizeof text, "Failed: operation cannot be completed (error %d)",
                    static_cast<int>(error));
      return text;
    }
  }
}

}  // namespace duplane
