// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "foundation/ini_file.h"
#include "model/curve_file.h"
#include "model/project_files.h"
#include "temp_dir.h"
#include "viewer/program_config.h"
#include "viewer/project_commands.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A saved project of 640 x 480 at stage 2 in dir/p, with a photo list.
fs::path SavedProject(const TempDir& dir) {
  TzbProject07 p;
  p.Projectpath = (dir / "p").string();
  p.Projectname = "beach-1";
  p.MosaicWidth = 640;
  p.MosaicHeight = 480;
  p.ProjectStage = 2;
  fs::create_directories(p.Projectpath);
  SaveProjectFiles(p);
  // The list uses CR LF line ends. The open test expects both paths back without them.
  dir.Write("p/imglist.lst", "/photos/a.jpg\r\n/photos/b.jpg\r\n");
  return dir / "p/project.ZB8";
}

// Works on the project.ini beside zb8, so the path that SavedProject returns is all it needs.
void SetVersion(const fs::path& zb8, int version) {
  IniFile ini(zb8.parent_path() / "project.ini");
  ini.WriteInteger("renderpara", "ver", version);
  ini.Save();
}

TEST(ProjectCommands, OpenChecksTheVersionAndKeepsTheEngineOnFailure) {
  TempDir dir;
  const fs::path zb8 = SavedProject(dir);

  // None of these values occur in the saved project (77 against 640, "before" against "beach-1"),
  // so an open that fails halfway and has already overwritten one of them shows up in unchanged().
  TRenderEngine engine;
  engine.Project.Projectname = "before";
  engine.Project.MosaicWidth = 77;
  engine.RenderCellImgList = {"/old.jpg"};
  // Captures by reference, so each call looks at the engine as the latest open left it.
  auto unchanged = [&] {
    EXPECT_EQ(engine.Project.Projectname, "before");
    EXPECT_EQ(engine.Project.MosaicWidth, 77);
    EXPECT_EQ(engine.RenderCellImgList, std::vector<std::string>{"/old.jpg"});
  };

  // One version below and one above what is accepted. The true passed below asks for the version
  // check.
  for (int version : {-1, 101}) {
    SetVersion(zb8, version);
    const TOpenProjectResult r = OpenProjectFile(engine, zb8, true);
    EXPECT_EQ(r.Kind, TOpenProjectResult::TKind::NotAProject) << version;
    EXPECT_EQ(r.Message, "This is not a Quenrow Home project");
    unchanged();
  }

  // A damaged project.ZB8 (a negative section length) and a vanished file.
  const fs::path bad = dir.Write("bad/project.ZB8", std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
  // Opened with the check off, so the refusal comes from the file's contents and not from its
  // version.
  TOpenProjectResult r = OpenProjectFile(engine, bad, false);
  EXPECT_EQ(r.Kind, TOpenProjectResult::TKind::Failed);
  EXPECT_FALSE(r.Message.empty());
  unchanged();
  r = OpenProjectFile(engine, dir / "gone/project.ZB8", true);
  EXPECT_EQ(r.Kind, TOpenProjectResult::TKind::Failed);
  EXPECT_EQ(r.Message, "Cannot open file " + (dir / "gone/project.ZB8").string());
  unchanged();

  // "Open Project" has no version check.
  EXPECT_TRUE(OpenProjectFile(engine, zb8, false).Ok());
  // project.ini still holds 101 from the last pass of the loop above, so success here shows that
  // the version was not looked at.
  EXPECT_EQ(engine.Project.MosaicWidth, 640);
  EXPECT_EQ(engine.Project.ProjectStage, 2);
  // The extra parentheses keep the macro from taking the comma between the two strings as the end
  // of an argument.
  EXPECT_EQ(engine.RenderCellImgList, (std::vector<std::string>{"/photos/a.jpg", "/photos/b.jpg"}));

  // Without project.ini the version counts as 0; without imglist.lst the
  // list is empty rather than the previous project's.
  fs::remove(zb8.parent_path() / "project.ini");
  fs::remove(zb8.parent_path() / "imglist.lst");
  // The engine already holds 640 from the open above. Setting 1 makes sure that the 640 checked
  // below was read again.
  engine.Project.MosaicWidth = 1;
  EXPECT_TRUE(OpenProjectFile(engine, zb8, true).Ok());
  EXPECT_EQ(engine.Project.MosaicWidth, 640);
  EXPECT_TRUE(engine.RenderCellImgList.empty());
}

// A folder yields the project file found in it, in its own spelling (PROJECT.zb8), or the usual
// name project.ZB8 if it has none, although that file does not exist. The path of a file comes
// back as it is.
TEST(ProjectCommands, ProjectFileFromArgument) {
  TempDir dir;
  dir.Write("a/PROJECT.zb8", "x");
  fs::create_directories(dir / "b");
  EXPECT_EQ(ProjectFileFromArgument(dir / "a"), dir / "a/PROJECT.zb8");
  EXPECT_EQ(ProjectFileFromArgument(dir / "b"), dir / "b/project.ZB8");
  EXPECT_EQ(ProjectFileFromArgument(dir / "a/PROJECT.zb8"), dir / "a/PROJECT.zb8");
  EXPECT_TRUE(FolderExists(dir / "b"));
  EXPECT_FALSE(FolderExists(dir / "a/PROJECT.zb8"));
  EXPECT_FALSE(FolderExists(""));
}

TEST(ProgramConfig, DefaultsAndFiles) {
  TempDir dir;
  // An empty program folder: defaults everywhere, no catalogue.
  const TInstallSettings none = ReadInstallSettings(dir.path());
  EXPECT_EQ(none.HomePage, TInstallSettings{}.HomePage);
  EXPECT_FALSE(OpenMaskCatalogue(dir.path()).IsOpen());
  TCurvePoints enhance{}, alpha{};
  LoadCurveDefaults(dir.path(), enhance, alpha);
  EXPECT_EQ(enhance, TCurvePoints{});

  dir.Write("zorbel.ini", "[Links]\r\nhomepage=https://a.example/\r\n");
  const TInstallSettings s = ReadInstallSettings(dir.path());
  EXPECT_EQ(s.HomePage, "https://a.example/");
  // Defaults apply key by key: the file gives only homepage, so SupportForum keeps its default.
  EXPECT_EQ(s.SupportForum, TInstallSettings{}.SupportForum);
  WriteInstallSettings(dir.path(), TInstallSettings{"https://h.example/", "https://f.example/"});
  EXPECT_EQ(ReadInstallSettings(dir.path()).SupportForum, "https://f.example/");

  const TCurvePoints e{{{0, 0}, {64, 80}, {128, 150}, {192, 220}, {255, 255}}};
  fs::create_directories(dir / "config/enhance");
  WriteCurveFile(dir / "config/enhance/default.ehc", e);
  // The two curves load independently: enhance is found while alpha, without a file, stays at its
  // default.
  LoadCurveDefaults(dir.path(), enhance, alpha);
  EXPECT_EQ(enhance, e);
  EXPECT_EQ(alpha, TCurvePoints{});  // default.amc is missing
}

}  // namespace
}  // namespace zb
