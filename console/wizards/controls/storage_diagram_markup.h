#pragma once

#include <cstdint>
#include <string>

// The markup of the wizard's storage diagram: a title, a line "<free> free of <total>" and a bar
// kBarWidth pixels wide whose filled part stands for the used space and the image. Pure
// functions; the size texts take the console's unit names, so the UI thread calls them.

// The space figures of the diagram in bytes.
struct StorageDiagramSizes {
  uint64_t total = 0;
  uint64_t free = 0;
  uint64_t image = 0;
  // The total less the free space and the image, never below 0.
  uint64_t Used() const;
  // The figures after the image grew by `growthMegabytes`: at most by the free space.
  StorageDiagramSizes Grown(uint64_t growthMegabytes) const;
};

inline constexpr int kStorageDiagramBarWidth = 455;

// The width of the bar's filled part: used space and image in pixels of total / 455 bytes each,
// the image at least 1 pixel, at most the bar's width; 0 (an empty bar) for a total of 0.
int StorageDiagramFilledWidth(const StorageDiagramSizes& sizes);

// A size in GB, or in MB when it is below 1000 whole megabytes ("999 MB", "1.5 GB").
std::string StorageDiagramSizeText(uint64_t bytes);

// The whole markup: `title` and the free line as texts (escaped here), in the font `fontName`.
std::string BuildStorageDiagramMarkup(const std::string& fontName, const std::string& title,
                                      const StorageDiagramSizes& sizes);
