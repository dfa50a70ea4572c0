// SPDX-License-Identifier: GPL-3.0-or-later
// Where an export writes: the checks of a target before anything is
// written, the clean-up of what killed exports left beside their targets,
// and a failure of libvips told in one line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zb {

// Raises ExportError when the picture `file` cannot or must not be written:
// a folder or something else that is no regular file under the name, a
// read-only file (kept, as cp keeps it), or a folder that is missing or
// cannot be written.
void CheckPictureTarget(const std::filesystem::path& file);

// Removes what exports of processes that are gone left beside `target`:
// the temporary files and folders named after it (TemporaryBeside), a kill
// having stopped them before their commit. Entries of running exports stay.
// Returns the names removed.
std::vector<std::string> RemoveDeadExportLeftovers(const std::filesystem::path& target);

// libvips' chain of error lines (each step of the save adds its own, often
// the same reason many times) as one reason: the system's reason where a
// line gives one (a full disk, a file too large), else the first line.
std::string OneLineVipsError(const std::string& chain);

}  // namespace zb
