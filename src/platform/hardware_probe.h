// The system's hardware reply: one JSON object describing the computer, for the hardware inventory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kovalith {

// The reply is one JSON object with the keys "cs" (Manufacturer, Model, TotalPhysicalMemory), "os"
// (Caption, FreePhysicalMemory in kilobytes), and the lists "cpu" (Name, Manufacturer, NumberOfCores,
// NumberOfLogicalProcessors), "gpu" (Name, AdapterCompatibility, CurrentHorizontalResolution,
// CurrentVerticalResolution), "ram" (Manufacturer, PartNumber, Capacity, Speed), "disk" (Model, Size),
// "vol" (DeviceID, Size, FreeSpace) and "bat" (Name, EstimatedChargeRemaining). A part that cannot be
// read is left out.

// The script that Windows PowerShell runs ("-NoProfile", "-NonInteractive", "-Command", script) to
// print the reply there; ten lines joined by line feeds.
inline constexpr std::string_view kHardwareCimScript =
    "$ErrorActionPreference='SilentlyContinue'; @{\n"
    "cs=Get-CimInstance Win32_ComputerSystem | Select-Object Manufacturer,Model,TotalPhysicalMemory\n"
    "os=Get-CimInstance Win32_OperatingSystem | Select-Object Caption,FreePhysicalMemory\n"
    "cpu=@(Get-CimInstance Win32_Processor | Select-Object Name,Manufacturer,NumberOfCores,"
    "NumberOfLogicalProcessors)\n"
    "gpu=@(Get-CimInstance Win32_VideoController | Select-Object Name,AdapterCompatibility,"
    "CurrentHorizontalResolution,CurrentVerticalResolution)\n"
    "ram=@(Get-CimInstance Win32_PhysicalMemory | Select-Object Manufacturer,PartNumber,Capacity,Speed)\n"
    "disk=@(Get-CimInstance Win32_DiskDrive | Select-Object Model,Size)\n"
    "vol=@(Get-CimInstance Win32_LogicalDisk -Filter 'DriveType=3' | Select-Object DeviceID,Size,FreeSpace)\n"
    "bat=@(Get-CimInstance Win32_Battery | Select-Object Name,EstimatedChargeRemaining)\n"
    "} | ConvertTo-Json -Depth 3 -Compress";

// The reply text of this machine, as the system's own query prints it (UTF-8 JSON; may be empty or
// not JSON when the query fails). Blocks while the system is read.
std::string probe_hardware_reply();

// The same, reading the system's files below `root` instead of "/" (on Linux: proc, sys, etc, and the
// mount points of the volumes); lets a test lay out a small fake system.
std::string probe_hardware_reply(const std::filesystem::path& root);

// The maker text of the system row: "Microsoft" on Windows; on Linux the distribution's name (NAME of
// os-release, "Linux" when it names none).
std::string system_maker();

// The same, reading os-release below `root`.
std::string system_maker(const std::filesystem::path& root);

}  // namespace kovalith
