// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/project_commands.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "model/project_files.h"

namespace fs = std::filesystem;

namespace zb {

// Turns a path into a project file and loads that project into the engine. ProjectFileFromArgument
// and DroppedProjectFile only work out which file is meant; OpenProjectFile reads it into local
// objects and moves them into the engine once the whole load has succeeded. Failures, including
// exceptions derived from std::exception, come back as a result with a message.
TOpenProjectResult OpenProjectFile(TRenderEngine& engine, const fs::path& file, bool checkVersion) {
  TOpenProjectResult result;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    result.Message = "Cannot open file " + file.string();
    return result;
  }
  try {
    if (checkVersion) {
      const int version = ReadProjectVersion(file);
      // Versions 0 and 100 pass, -1 and 101 are refused, before any of the project is loaded.
      if (version < 0 || version > 100) {
        result.Kind = TOpenProjectResult::TKind::NotAProject;
        result.Message = kNotAProjectText;
        return result;
      }
    }
    TzbProject07 project;
    std::vector<std::string> list;  // a project without imglist.lst has no photos
    if (!LoadProjectFiles(project, file, list)) {
      result.Message = "Cannot open file " + file.string();
      return result;
    }
    engine.Project = std::move(project);
    engine.RenderCellImgList = std::move(list);
    engine.MosaicDrawn = false;  // the canvas shows another project until its job
    result.Kind = TOpenProjectResult::TKind::Opened;
  } catch (const std::exception& e) {
    result.Message = e.what();
  }
  return result;
}

fs::path ProjectFileFromArgument(const fs::path& argument) {
  std::error_code ec;
  if (!fs::is_directory(argument, ec)) return argument;
  for (const fs::directory_entry& entry : fs::directory_iterator(argument, ec)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Project.ZB8 matches too; the returned path keeps the spelling on disk, which case-sensitive
    // file systems need.
    if (name == "project.zb8" && entry.is_regular_file(ec)) return entry.path();
  }
  // This path need not exist, so callers still have to test it, as DroppedProjectFile and
  // OpenProjectFile do.
  return argument / "project.ZB8";
}

std::optional<fs::path> DroppedProjectFile(const fs::path& dropped) {
  std::error_code ec;
  if (fs::is_directory(dropped, ec)) {
    const fs::path file = ProjectFileFromArgument(dropped);
    if (fs::is_regular_file(file, ec)) return file;
    return std::nullopt;
  }
  std::string extension = dropped.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // The extension is compared in lower case, so .ZB8 and .zb8 are both accepted.
  if (extension == ".zb8" && fs::is_regular_file(dropped, ec)) return dropped;
  return std::nullopt;
}

bool FolderExists(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}

}  // namespace zb
