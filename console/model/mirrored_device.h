#pragma once

class Device;
class Target;

// Whether the device is a mirrored one ("Duplane" or "DuplaneHV", any case): the name of its
// registered type, else the type the server reports for it. Such a device and a target
// holding one take no part in the console's attach choices. UI thread.
bool IsMirroredDevice(const Device& device);
bool HoldsMirroredDevice(const Target& target);
