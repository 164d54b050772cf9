#pragma once

class Target;

// Whether a device of the target belongs to the mirror module ("Duplane" or "DuplaneHV", any
// case): such a target takes no further devices from the target wizards. UI thread.
bool HoldsMirroredDevice(const Target& target);
