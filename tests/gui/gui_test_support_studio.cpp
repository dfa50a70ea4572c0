#include "gui_test_support_studio.h"

#include <QWidget>
#include <fstream>

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/mask_catalogue.h"
#include "model/project_files.h"

namespace fs = std::filesystem;

namespace zb::test {

namespace {
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}
}  // namespace

TestStudio::TestStudio() {
  qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString((Root() / "Documents").string()));
  for (int i = 0; i < 24; ++i) {
    TBitmap32 p(60, 45, Color32(i * 11 % 256, (i * 53) % 256, 255 - i * 9));
    p.FillRect(TRect{10, 10, 30 + i % 20, 35}, Color32((i * 90) % 256, 255 - i * 5, i * 3));
    const fs::path f = Root() / ("photos/p" + std::to_string(i) + (i % 2 ? ".jpg" : ".bmp"));
    fs::create_directories(f.parent_path());
    if (i % 2)
      SaveJpeg(p, f, 90);
    else
      SaveBitmap32(p, f);
    Photos.push_back(f.string());
  }
  TBitmap32 main(200, 150, Color32(30, 90, 200));
  main.FillRect(TRect{0, 100, 200, 150}, Color32(40, 160, 40));
  main.FillRect(TRect{120, 20, 160, 60}, Color32(250, 230, 40));
  MainImage = Root() / "beach.bmp";
  SaveBitmap32(main, MainImage);

  TBitmap32 mask(32, 32, Color32(0, 0, 0));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 256) mask.SetPixel(x, y, Color32(255, 255, 255));
  fs::create_directories(ProgramDir() / "masks");
  SaveBitmap32(mask, ProgramDir() / "masks/round.bmp");
  SaveBitmap32(TBitmap32(8, 8, Color32(255, 255, 255)), ProgramDir() / "masks/square.bmp");
  WriteText(ProgramDir() / "masks/patterndefine.ini",
            "[brief]\nmaskcount=1\n[mask1]\nmaskname=Round\npatterncount=1\n"
            "[mask1,pat1]\npatternname=Gaps filled\nlayercount=2\n"
            "[mask1,pat1,layer1]\nmaskimage=square.bmp\n"
            "[mask1,pat1,layer2]\nmaskimage=round.bmp\nHorzOffset=0.5\nVertOffset=0.5\n");
  fs::create_directories(ProjectsDir());
}

fs::path TestStudio::Root() const { return fs::path(dir_.path().toStdString()); }
fs::path TestStudio::ProgramDir() const { return Root() / "bin"; }
fs::path TestStudio::ProjectsDir() const { return Root() / "projects"; }

fs::path TestStudio::CreateProject(int pageWidth, int pageHeight) const {
  TzbProject07 working;
  working.OrgMainimageFilename = working.MainimageFilename = MainImage.string();
  working.MainImageLoaded = 1;
  working.MosaicWidth = 320;
  working.MosaicHeight = 240;
  working.CellWidth = working.CellHeight = 16;
  working.PageWidth = pageWidth ? pageWidth : 320;
  working.PageHeight = pageHeight ? pageHeight : 240;
  working.Ppi = 150;
  working.BorderSize = 2;
  working.RandomLevel = 3;
  working.MaskIndex = 1;
  working.PatternIndex = 1;
  TzbProject07 scratch;
  std::vector<std::string> list;
  return CreateProjectOnDisk(working, scratch, ProjectsDir(), {}, Photos, list);
}

void GrabIfAsked(QWidget& window, const char* name) {
  const QByteArray dir = qgetenv("ZB_GRAB_DIR");
  if (dir.isEmpty()) return;
  window.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

}  // namespace zb::test
