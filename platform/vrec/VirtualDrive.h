#pragma once
// What the virtual-recorder tool does to a drive folder, from outside the command set:
// make a drive, put in or take out a disc, describe it, export what is written.

#include <cstdint>
#include <string>

namespace fenwix::platform::vrec {

// Makes the folder (if needed) with a model.json from the named preset and an empty
// tray. Throws EQelBadInput for an unknown model or a folder that already holds a drive.
void CreateVirtualDrive(const std::string& folder, const std::string& preset);
// Throws EQelBadInput when the folder holds no drive.
void RequireVirtualDrive(const std::string& folder);

// A blank disc of the kind, tray closed; the old disc's sectors are dropped. A CD can
// be given its ATIP lead-in start (MM:SS:FF, the manufacturer code), its ATIP lead-out
// start (MM:SS:FF, the disc's length) and the unrestricted use flag.
void InsertMedium(const std::string& folder, const std::string& kind, const std::string& atip = {},
                  bool unrestrictedUse = false, const std::string& leadOut = {});
// Opens the tray (the disc stays on it); refused while a program locks the tray.
void EjectTray(const std::string& folder);
// Closes the tray.
void LoadTray(const std::string& folder);

// Plain text: drive, medium, its write speeds and ATIP lead-in, disc status, sessions,
// tracks, next writable address.
std::string DescribeVirtualDrive(const std::string& folder);

// Writes the recorded sectors (LBA 0 to the end of the last recorded one) to file as an
// ISO image, or with raw as 2352-byte mode 1 CD sectors. Returns the sector count.
int64_t ExportMedium(const std::string& folder, const std::string& file, bool raw);

}  // namespace fenwix::platform::vrec
