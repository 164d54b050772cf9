// The working state of one control request and its final single-pair answer: the request's
// name, a result text and a result code from which the text is chosen when a handler left it
// empty. One per call, on the calling thread's stack.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

// Result codes.
inline constexpr uint32_t kResultInvalidPath = 2;
inline constexpr uint32_t kResultCannotComplete = 3;
inline constexpr uint32_t kResultNoRights = 4;
inline constexpr uint32_t kResultOwnedByDevice = 17;

inline constexpr char kCompleted[] = "Completed";
inline constexpr char kCannotComplete[] = "Failed: operation cannot be completed.";
inline constexpr char kInvalidPath[] = "Failed: invalid path provided";
inline constexpr char kOwnedByDevice[] =
    "Failed: the file belongs to a device (an image's snapshots, or a file an open device uses).";
inline constexpr char kInternalError[] = "Failed: internal error.";
inline constexpr char kIncompleteParameters[] = "Failed: incomplete parameters set.";
inline constexpr char kNotForThisNode[] = "Failed: operation isn't supported for current node.";

// The result text's capacity without terminator; a longer text is refused, never cut.
inline constexpr size_t kResultTextCapacity = 511;

struct RequestState {
  // One word: the client's reply reader takes a key up to the first blank.
  std::string request = "UnknownCommand";
  std::string text;
  uint32_t code = kResultCannotComplete;

  // Sets the request name and the result text together.
  void Answer(const char* name, std::string result) {
    request = name;
    text = std::move(result);
  }
};

// The text a result code stands for: 2 and 5 an invalid path, 1 and 4 insufficient rights,
// 3 cannot be completed, 6 unreadable path, 8 a file that cannot be opened, any other
// "Completed".
const char* ResultCodeText(uint32_t code);

// Writes (request, text) and the terminator, the texts from byte 32, after clearing the area
// over `entry_length`. A text longer than kResultTextCapacity is logged and answered as an
// internal error: cut, it could say something else. 0 with the length used; 0xC0000023 with
// the needed length when it does not fit (nothing is written then). The pair is logged
// (detail).
ssc::Status FinishSinglePair(RequestState& state, void* answer, uint32_t* length,
                             uint32_t entry_length);

}  // namespace duplane
