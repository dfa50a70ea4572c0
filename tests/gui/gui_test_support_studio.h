// SPDX-License-Identifier: GPL-3.0-or-later
// A small world for zorbel's window tests: a program folder with a
// catalogue of one mask and a two-layer pattern, photos, a main image and
// projects made in it; the user's documents folder is moved into it too.
#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"

namespace zb::test {

class TestStudio {
 public:
  TestStudio();

  std::filesystem::path Root() const;
  std::filesystem::path ProgramDir() const;  // masks/ with patterndefine.ini
  std::filesystem::path ProjectsDir() const;
  std::vector<std::string> Photos;
  std::filesystem::path MainImage;

  // A new project (stage 0) of 320 x 240 with 16 x 16 cells; pages of
  // pageWidth x pageHeight (0: one page). Returns its project.ZB8.
  std::filesystem::path CreateProject(int pageWidth = 0, int pageHeight = 0) const;

 private:
  QTemporaryDir dir_;
};

// A canvas whose every pixel tells its place: red x % 256, green y % 256.
TBitmap32 GradientCanvas(int width, int height);

// Saves a picture of `window` as NAME.png into $ZB_GRAB_DIR when it is set.
void GrabIfAsked(QWidget& window, const char* name);

}  // namespace zb::test
