// SPDX-License-Identifier: GPL-3.0-or-later
// A small zorbel for the mode window tests: the shipped configuration
// generated into a temporary program folder (plus a few libraries that only
// declare their photo counts), the program-wide objects, the scripted
// dialogs, and the chooser, the three mode windows and the point editor.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "curves/windows/point_editor.h"
#include "foundation/ini_file.h"
#include "generate_config.h"
#include "app/windows/zorbel_app.h"
#include "gui_test_support.h"
#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "model/curve_file.h"
#include "setup/windows/beginner_window.h"
#include "setup/windows/intermediate_window.h"
#include "setup/windows/mode_chooser.h"
#include "setup/windows/tile_window.h"

namespace zb::test {

namespace fs = std::filesystem;

inline TBitmap32 GradientPicture(int w, int h, int seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, Color32(x * 255 / w, y * 255 / h, (seed * 70 + x / 7) & 0xFF));
  return b;
}

// A library folder that only declares its photos (or has no libcfg.cfg).
inline void DeclaredLibrary(const fs::path& folder, int count, int type, bool withConfig = true) {
  fs::create_directories(folder);
  if (!withConfig) return;
  IniFile config;
  config.WriteString("LibCFG07", "colname", folder.filename().string());
  config.WriteInteger("LibCFG07", "coltype", type);
  config.WriteInteger("LibCFG07", "PhotoCount", count);
  config.WriteInteger("LibCFG07", "PathType", 1);
  config.Save(folder / "libcfg.cfg");
}

// A fresh folder, removed afterwards.
struct TTestFolder {
  QTemporaryDir temp;
  fs::path path() const { return fs::path(temp.path().toStdString()); }
};

struct TModeTestApp {
  TTestFolder dir;
  ScriptedZorbelDialogs dialogs;
  TZorbelApp app;
  std::unique_ptr<Tfpedit> pedit;
  std::unique_ptr<Tfbeginner> beginner;
  std::unique_ptr<Tfinter> inter;
  std::unique_ptr<Tftilemode> tile;
  std::unique_ptr<Tfselectnew> chooser;

  fs::path Bin() const { return dir.path() / "bin"; }
  fs::path MainImage() const { return dir.path() / "beach.jpg"; }
  fs::path Documents() const { return dir.path() / "docs"; }

  TModeTestApp() {
    // The projects folder lives in the documents folder: keep it in here.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(Documents().string()));
    fs::create_directories(Documents());
    GenerateShippedConfig(Bin(), ZB_DATA_SOURCE_DIR,
                          TShippedConfigOptions{.PhotosPerLibrary = 6, .TileCount = 6});
    const fs::path libs = Bin() / "PhotoLibs";
    DeclaredLibrary(libs / "Count120", 120, 1);
    DeclaredLibrary(libs / "Count80", 80, 1);
    DeclaredLibrary(libs / "NoConfig", 0, 0, false);
    SaveJpeg(GradientPicture(1600, 1200, 1), MainImage(), 90);

    app.ProgramDir = Bin();
    app.Dialogs = &dialogs;
    app.Engine.Catalogue = TMaskCatalogue(Bin() / "masks");
    ReadCurveFile(Bin() / "config" / "enhance" / "default.ehc", app.EnhancePoints);
    ReadCurveFile(Bin() / "config" / "enhance" / "default.amc", app.AlphaPoints);
    pedit = std::make_unique<Tfpedit>(app);
    beginner = std::make_unique<Tfbeginner>(app);
    inter = std::make_unique<Tfinter>(app);
    tile = std::make_unique<Tftilemode>(app);
    chooser = std::make_unique<Tfselectnew>(app);
    app.PointEditor = pedit.get();
    app.Beginner = beginner.get();
    app.Inter = inter.get();
    app.TileMode = tile.get();
    app.SelectNew = chooser.get();
  }
};

// Ticks the library called `name` in a window's list and clicks it.
inline void TickLibrary(TModeWindow& w, const QString& name) {
  const QList<QListWidgetItem*> found = w.liblist->findItems(name, Qt::MatchExactly);
  if (found.isEmpty()) qFatal("no library %s", qPrintable(name));
  found[0]->setCheckState(Qt::Checked);
  w.liblist->scrollToItem(found[0]);
  const QRect r = w.liblist->visualItemRect(found[0]);
  QTest::mouseClick(w.liblist->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
}

}  // namespace zb::test
