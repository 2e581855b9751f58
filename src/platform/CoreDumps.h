#pragma once

namespace wendle::platform {

// Switches core dumps off for this process: a crash would otherwise leave the database
// password and decrypted rows in a file anyone with the core can read, and no debugger may
// attach to take them. Debug and sanitizer builds keep them, to find the crash. Called first
// thing by both programs.
void switchOffCoreDumps();

// False when this build keeps its core dumps (debug and sanitizer builds).
bool coreDumpsSwitchedOffInThisBuild();

}  // namespace wendle::platform
