#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"

// The records of the remote image browser: what the caller logs in with, and what the server's
// listings become. Plain values, held on the UI thread.

// The login of a browser that opens its own channel to the server (filled by the caller). The
// texts go only to the login calls; nothing keeps, shows or logs them.
struct LoginCredentials {
  std::string login;
  std::string password;
  std::string chapLocalName;
  std::string chapLocalSecret;
  std::string chapPeerName;
  std::string chapPeerSecret;
  bool useChap = false;
  bool secureChannel = false;
  bool unused = false;  // carried for the callers that fill it; the browser does not read it
};

// One entry of a listing, or the entry a tree node stands for. At most one of the three kind
// flags is set; an image-folder root sets none of them.
class ItemInfo {
 public:
  int isRoot = 0;
  int isDisk = 0;
  int isFolder = 0;
  int isFile = 0;
  int firstNumber = 0;   // a file record's third line
  int secondNumber = 0;  // a file record's fourth line
  std::string name;
  std::string sizeText;  // display form of a file's size
  std::string dateText;  // display form of a folder's or file's date
  std::string fourthText;
  std::string path;      // the full server path, ending with "\"
  std::string byteSize;  // a file's size in bytes, decimal
};

// The figures of one disk of a listing, parallel to its entry.
struct DiskDrivesInfo {
  std::string name;
  std::string totalText;    // display form
  std::string freeText;     // display form
  std::string usedPercent;  // decimal without a sign, or empty
};

// One image folder of the server.
struct RootItemInfo {
  std::string name;
  std::string secondText;
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  uint8_t flag3 = 0;
  uint8_t flag4 = 0;
  uint32_t flag5 = 0;
  std::string extension;  // without a dot
  std::string thirdText;
  uint64_t value = 0;
  bool single = false;
};
