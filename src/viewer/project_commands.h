// SPDX-License-Identifier: GPL-3.0-or-later
// The project commands of the main window that need no window: opening a
// project file into the program's engine (with or without the version
// check of "Load"), finding the project file of a command-line argument,
// and the files the Help commands open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "render/render_job.h"

namespace zb {

// The text "Load" shows for a project whose version lies outside 0..100.
constexpr const char* kNotAProjectText = "This is not a Quenrow Home project";

struct TOpenProjectResult {
  enum class TKind { Opened, NotAProject, Failed };
  TKind Kind = TKind::Failed;
  std::string Message;  // for NotAProject and Failed: what to tell the user
  bool Ok() const { return Kind == TKind::Opened; }
};

// Reads the project whose project.ZB8 is `file` into engine.Project and its
// cell image list into engine.RenderCellImgList. With `checkVersion`, a
// project.ini "ver" outside 0..100 refuses the file. The project is read
// into a fresh object first, so a file that is missing, damaged or refused
// leaves the engine's project and list exactly as they were.
TOpenProjectResult OpenProjectFile(TRenderEngine& engine, const std::filesystem::path& file,
                                   bool checkVersion);

// The project file a command line names: a project folder gives the file
// named project.zb8 in it (any letter case; project.ZB8 when there is none),
// anything else is taken as the file itself.
std::filesystem::path ProjectFileFromArgument(const std::filesystem::path& argument);

// The project file a file or folder dropped on the main window opens: a
// .zb8 file itself, a folder its project file when it has one; nothing for
// anything else (a picture, a folder without a project).
std::optional<std::filesystem::path> DroppedProjectFile(const std::filesystem::path& dropped);

// True when `folder` names an existing folder (the "Save", "Show Files" and
// "ToolBox" commands act only then).
bool FolderExists(const std::filesystem::path& folder);

}  // namespace zb
