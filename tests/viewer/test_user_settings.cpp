// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/user_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/ini_file.h"
#include "temp_dir.h"

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Ten projects go in and eight stay: after p0 to p9 the list runs from p9 down to p2, with p0 and
// p1 dropped.
TEST(RecentProjects, NewestFirstEightAtMostEachOnce) {
  TempDir dir;
  std::vector<fs::path> files;
  for (int i = 0; i < 10; ++i) files.push_back(dir.Write("p" + std::to_string(i) + "/project.ZB8", "x"));
  TRecentProjects recent;
  for (const fs::path& f : files) recent.Add(f);
  // ASSERT rather than EXPECT, because front(), back() and the indexing below need a filled list.
  ASSERT_EQ(recent.Files().size(), 8u);
  EXPECT_EQ(recent.Files().front(), files[9]);
  EXPECT_EQ(recent.Files().back(), files[2]);
  // Opened again (under another spelling of its name): moved to the front, once.
  recent.Add(dir.path() / "p5" / "." / "project.ZB8");
  ASSERT_EQ(recent.Files().size(), 8u);
  // The list was p9, p8, p7, p6, p5, p4, p3, p2. Moving p5 up gives p5, p9, p8 and so on, and
  // nothing falls off the end.
  EXPECT_EQ(recent.Files()[0], files[5]);
  EXPECT_EQ(recent.Files()[1], files[9]);
  EXPECT_EQ(std::count(recent.Files().begin(), recent.Files().end(), files[5]), 1);

  // Kept in the settings file, with whatever else it holds.
  const fs::path settings = dir / "config" / "zorbel" / "settings.ini";
  fs::create_directories(settings.parent_path());
  {
    // Puts an unrelated section in the file first, so that a Save that rewrote the file from
    // scratch would lose Width.
    IniFile other;
    other.WriteInteger("MainWindow", "Width", 1000);
    other.Save(settings);
  }
  recent.Save(settings);
  const TRecentProjects read = TRecentProjects::Load(settings);
  EXPECT_EQ(read.Files(), recent.Files());
  EXPECT_EQ(IniFile(settings).ReadInteger("MainWindow", "Width", 0), 1000);

  // A project that went away is pruned and named.
  fs::remove_all(dir / "p9");
  // Here only the file goes and its folder stays, whereas p9 lost both; either way the project
  // counts as missing.
  fs::remove(files[3]);
  TRecentProjects pruned = read;
  // The missing files are reported in list order, so p9 comes before p3.
  EXPECT_EQ(pruned.PruneMissing(), (std::vector<fs::path>{files[9], files[3]}));
  EXPECT_EQ(pruned.Files().size(), 6u);
  EXPECT_TRUE(pruned.Remove(files[5]));
  EXPECT_FALSE(pruned.Remove(files[5]));
  EXPECT_EQ(pruned.Files().size(), 5u);

  // No file, or a damaged one: nothing remembered.
  EXPECT_TRUE(TRecentProjects::Load(dir / "none.ini").Files().empty());
  // The length is given because the text starts with a NUL byte; without it the string would end
  // there and the file would be empty.
  dir.Write("bad.ini", std::string("\0\xff[RecentProjects\nFile1\n", 24));
  EXPECT_TRUE(TRecentProjects::Load(dir / "bad.ini").Files().empty());
}

TEST(UserSettings, FolderAndWindowPlace) {
  TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards old only tells
  // whether the variable was set at all.
  const std::string kept = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(UserSettingsFile(), dir.path() / "zorbel" / "settings.ini");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored: not absolute
  // The fallback can only be checked where HOME itself is an absolute path.
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    EXPECT_EQ(UserConfigDir(), fs::path(home) / ".config" / "zorbel");
  }
  // Puts the environment back for the other tests in this process; a variable that was unset is
  // removed, not left empty. The checks above are EXPECTs, so a failure there does not skip this.
  if (old)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  const fs::path settings = dir / "zorbel" / "settings.ini";
  EXPECT_FALSE(LoadWindowPlace(settings, "MainWindow").Known);
  const TWindowPlace place{true, 40, 30, 1200, 800, true};
  // The test has not created the zorbel folder, so saving has to work without it.
  SaveWindowPlace(settings, "MainWindow", place);
  EXPECT_EQ(LoadWindowPlace(settings, "MainWindow"), place);
  // A size no window can have is not taken.
  SaveWindowPlace(settings, "MainWindow", TWindowPlace{true, 0, 0, 5, 100000, false});
  // The good place saved before must not come back either: the bad size leaves no known place.
  EXPECT_FALSE(LoadWindowPlace(settings, "MainWindow").Known);
}

}  // namespace
}  // namespace zb
