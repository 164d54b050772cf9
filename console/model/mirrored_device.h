#pragma once

class Device;
class Target;

// Whether the device belongs to the mirror module ("Duplane" or "DuplaneHV", any case): the
// module of its type, else the type the server reports for it. Such a device and a target
// holding one take no part in the console's attach choices. UI thread.
bool IsMirroredDevice(const Device& device);
bool HoldsMirroredDevice(const Target& target);
