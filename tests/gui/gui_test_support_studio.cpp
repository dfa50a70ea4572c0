// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_test_support_studio.h"

#include <QWidget>

#include "model/mask_catalogue.h"
#include "model/project_files.h"
#include "small_world.h"

namespace fs = std::filesystem;

namespace zb::test {

// Builds the world in a temporary folder that each path helper derives from. The photos and main
// image written here are what CreateProject later uses. The environment variables hold for the
// whole process, so the TestStudio built last decides both folders.
TestStudio::TestStudio() {
  qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString((Root() / "Documents").string()));
  // The recent projects and the window place of this test only.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((Root() / "config").string()));
  Photos = testing::WritePhotos(Root() / "photos", 24, [](int i) {
    // The channels without a modulo limit the photo count: 255 - i * 9 is 3 at i = 28 but -6 at i
    // = 29.
    TBitmap32 p(60, 45, Color32(i * 11 % 256, (i * 53) % 256, 255 - i * 9));
    p.FillRect(TRect{10, 10, 30 + i % 20, 35}, Color32((i * 90) % 256, 255 - i * 5, i * 3));
    return p;
  });
  MainImage = testing::WriteBeachImage(Root() / "beach.bmp");
  testing::WriteRoundMaskCatalogue(ProgramDir() / "masks");
  fs::create_directories(ProjectsDir());
}

fs::path TestStudio::Root() const { return fs::path(dir_.path().toStdString()); }
fs::path TestStudio::ProgramDir() const { return Root() / "bin"; }
fs::path TestStudio::ProjectsDir() const { return Root() / "projects"; }

// The settings, scratch project and list are locals dropped on return; the caller gets only the
// path.
fs::path TestStudio::CreateProject(int pageWidth, int pageHeight) const {
  TzbProject07 working = testing::SmallMosaicSettings(MainImage, pageWidth, pageHeight);
  TzbProject07 scratch;
  std::vector<std::string> list;
  return CreateProjectOnDisk(working, scratch, ProjectsDir(), {}, Photos, list);
}

TBitmap32 GradientCanvas(int width, int height) {
  TBitmap32 b(width, height);
  // Blue steps by 40 per 256-pixel block: pixel (300, 10) gets red 44, green 10, blue 40.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, Color32(x % 256, y % 256, (x / 256 + y / 256) * 40 % 256));
  return b;
}

void GrabIfAsked(QWidget& window, const char* name) {
  const QByteArray dir = qgetenv("ZB_GRAB_DIR");
  if (dir.isEmpty()) return;
  window.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

}  // namespace zb::test
