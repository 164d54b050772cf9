/*
 * Compares a received version record with the one interface version the console accepts, and words
 * the failure text that BackupServer::OnVersion gives the command when they differ.
 */
#include "console/backup/model/backup_server_version.h"

#include <cstdio>

bool BackupServerVersionInfo::IsAccepted() const {
  return U8(kInterfaceVersionOffset) == kAcceptedMajor &&
         U8(kInterfaceVersionOffset + 1) == kAcceptedMinor &&
         U8(kInterfaceVersionOffset + 2) == kAcceptedRevision &&
         U8(kInterfaceVersionOffset + 3) == 0 && U32(kInterfaceBuildOffset) == kAcceptedBuild;
}

// The fourth number printed is the build, not the byte at 11.
std::string BackupServerVersionInfo::GetMismatchText() const {
  char text[256];
  std::snprintf(text, sizeof text,
                "Error: version mismatch!\r\nLVOstwain version %u.%u.%u.%u \r\nRuvidEvurar version "
                "%u.%u.%u.%u \r\n",
                unsigned{kAcceptedMajor}, unsigned{kAcceptedMinor}, unsigned{kAcceptedRevision},
                kAcceptedBuild, unsigned{U8(kInterfaceVersionOffset)},
                unsigned{U8(kInterfaceVersionOffset + 1)}, unsigned{U8(kInterfaceVersionOffset + 2)},
                U32(kInterfaceBuildOffset));
  return text;
}
