// SPDX-License-Identifier: GPL-3.0-or-later
// The project directory and its files: project.ini (paths and format
// version), project.ZB8 (every setting, 328 bytes at fixed offsets),
// project.LYS (the cell records of the seven layers) and imglist.lst (the
// cell image list), and the creation of a new project directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "model/mask_catalogue.h"
#include "foundation/progress.h"
#include "model/project.h"

namespace zb {

// Size of project.ZB8 and its eight section lengths.
constexpr std::size_t kProjectFileSize = 328;
constexpr std::int32_t kProjectSectionLengths[8] = {0, 52, 4, 52, 56, 8, 116, 8};
// Format version written to project.ini.
constexpr int kProjectVersion = 10;

// Looks up an environment variable; empty when it is unset.
using EnvironmentLookup = std::function<std::string(const char*)>;

// The user's documents folder: $XDG_DOCUMENTS_DIR when set, else the
// XDG_DOCUMENTS_DIR line of user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config),
// else $HOME/Documents.
std::filesystem::path DocumentsFolder(const EnvironmentLookup& env);
std::filesystem::path DocumentsFolder();

// The default parent of project directories: documentsFolder/DeroreDerivuz,
// created when missing. Raises std::runtime_error when it cannot be made.
std::filesystem::path ProjectsRoot(const std::filesystem::path& documentsFolder);
std::filesystem::path ProjectsRoot();

// Writes project.ini (the four paths and "ver" = 10; every other section
// and key of an existing file is kept) and then project.ZB8 into
// Projectpath. Raises std::runtime_error naming the file that could not be
// written, or when the project has no folder.
void SaveProjectFiles(const TzbProject07& project);

// The "ver" of the project.ini beside `file`; 0 when `file` does not exist
// or the key is missing.
int ReadProjectVersion(const std::filesystem::path& file);

// Reads the project whose project.ZB8 is `file` into `project`. The project
// follows the folder the file is in now: Projectpath becomes that folder
// and MainimageFilename its "mainimage" file, while Projectname and
// OrgMainimageFilename come from project.ini ("N/A" when missing). Each
// section of project.ZB8 is read with the length its header gives; a
// section shorter than this system writes, or a file that ends early,
// leaves the fields it does not reach as they were, and bytes beyond the
// known fields of a longer section are skipped. When imglist.lst exists it
// replaces `cellImageList`. Returns false, changing nothing, when `file`
// does not exist. Raises std::runtime_error naming the file when it cannot
// be read or declares a negative section length; the project is then left
// unchanged.
bool LoadProjectFiles(TzbProject07& project, const std::filesystem::path& file,
                      std::vector<std::string>& cellImageList);

// When ProjectStage > 0, writes project.LYS: the seven lengths (cells x 576
// bytes) of layers 1..7, then the cell records layer by layer. Otherwise
// writes nothing. Raises std::runtime_error naming the file on failure, or
// when the project has no folder.
void SaveLayers(const TzbProject07& project);

// When ProjectStage > 0 and project.LYS exists: reloads Pattern from
// `catalogue`, rebuilds the layers over `mainImage`, then reads for every
// layer as many records as it now has cells. Reading stops at the end of a
// short file (the cells it does not reach keep their built state); the rest
// of a longer file is ignored. Returns whether project.LYS was read.
bool LoadLayers(TzbProject07& project, const TMaskCatalogue& catalogue, TBitmap32& mainImage,
                TProgress& progress);

// Name of a project made from `mainImage` at `when`: its file name without
// extension, "-", then year, month, day, hour, minute and second in local
// time without leading zeros (beach-2009-2-8-14-5-9).
std::string ProjectNameFor(const std::filesystem::path& mainImage,
                           std::chrono::system_clock::time_point when);

// Creates a new project on disk from a mode window's working copy: the
// directory parentFolder/name (one level; a name already taken gets the
// suffix "-2", "-3", ...), the copy of the main image
// (OrgMainimageFilename) as "mainimage" + its extension, and imglist.lst
// built from the checked libraries and the own photos. Then sets the
// working copy's Projectpath, Projectname, MainimageFilename and
// ProjectStage 0, copies its settings into `mainProject` and saves the
// project files. `cellImageList` receives the new list. Returns the path of
// project.ZB8.
// Photos left out of the list are told in `progress` (BuildCellImageList).
// Settings no project can have (TzbProject07::SettingsProblem), a missing
// main image or parent folder raise std::runtime_error before anything is
// written; any later failure removes the new directory again
// and leaves both projects and the list unchanged.
std::filesystem::path CreateProjectOnDisk(
    TzbProject07& working, TzbProject07& mainProject, const std::filesystem::path& parentFolder,
    const std::vector<std::string>& checkedLibraries, const std::vector<std::string>& ownPhotos,
    std::vector<std::string>& cellImageList,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
    TProgress& progress = NoProgress());

}  // namespace zb
