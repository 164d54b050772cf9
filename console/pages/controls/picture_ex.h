#pragma once

#include <cstdint>

#include "platform/os/resources.h"
#include "platform/ui/controls/animated_picture.h"

// The console's picture control: a picture held in the program's resource table, an animated
// GIF played frame by frame on the window's timer (each frame for its delay, 100 ms for a
// frame whose delay is below 5 hundredths or that has none), any other picture drawn once at
// its own size. The wait and progress dialogs show the busy animation, the splash screen the
// progress strip. Contract as ui::AnimatedPicture: UI thread; a failed load leaves it empty.
class PictureEx : public ui::AnimatedPicture {
 public:
  // The console's own animations, resources of type kGifResourceType.
  static constexpr const char* kGifResourceType = "GIF";
  static constexpr uint32_t kBusyAnimation = 402;    // 40 x 40, four frames
  static constexpr uint32_t kProgressStrip = 33977;  // 209 x 15, eleven frames of 500 ms

  // Loads resource `id` of `type` from the program's resources; false (the control empty)
  // when there is no such resource or it holds no picture that loads.
  bool LoadFromResource(const os::ResourceKey& id, const os::ResourceKey& type);
};
