#pragma once

#include <cstdint>
#include <string>

class Archive;

// What the archive views show of an archive's kind and size, in the current language.
namespace archive_texts {

// "Base image" or "Increment N".
std::string KindText(const Archive& archive);
// The size in the largest unit that keeps it at 1 or more: "12.5 GB", "640 KB", "0 B".
std::string SizeText(uint64_t bytes);

}  // namespace archive_texts
