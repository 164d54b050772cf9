/*
 * Turns a synchronisation type into a string literal, so the caller never frees the text, and any
 * uint32_t may be passed without a check beforehand.
 */
#include "mirror_plugin/core/ha_enumerations.h"

namespace duplane {

const char* SyncTypeDisplayName(uint32_t type) {
  switch (type) {
    case HA_SYNC_TYPE_FULL: return "Full";
    case HA_SYNCH_TYPE_FAST: return "Fast";
    case HA_SYNC_TYPE_CLEAR: return "Clear";
    case HA_SYNC_TYPE_AS_IS: return "Already Synchronized";
    case HA_SYNC_TYPE_SNAPSHOT: return "Fast Snapshot";
    case HA_SYNC_TYPE_FULL_SNAPSHOT: return "Full Snapshot";
    case HA_SYNC_TYPE_FULL_HASH: return "Full Hash";
    default: return "Unknown";
  }
}

}  // namespace duplane
