// Moving files to the Recycle Bin, from where the user can bring them back.
#pragma once

#include <string>
#include <vector>

// Moves the files at `paths` to the Recycle Bin, silently; those it cannot move stay where they
// are (the caller looks).
void moveToRecycleBin(const std::vector<std::wstring>& paths);
