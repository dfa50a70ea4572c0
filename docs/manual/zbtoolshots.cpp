// SPDX-License-Identifier: GPL-3.0-or-later
// zbtoolshots: pictures of the batch tools' windows for the manual, each with
// a few demo photos loaded and one shown, drawn on the platform given by
// QT_QPA_PLATFORM (the build uses offscreen). A program of its own because
// the tools' window library and zorbel's share helper names.
//
//   zbtoolshots <program folder> <picture folder>
//
// Writes scalder.png and sortling.png.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "shot_paths.h"
#include "tools/common/windows/tool_dialogs.h"
#include "tools/scalder/windows/scalder_window.h"
#include "tools/sortling/windows/sortling_window.h"

namespace fs = std::filesystem;

namespace {

QImage Grab(QWidget& window) {
  window.show();
  QApplication::processEvents();
  return window.grab().toImage();
}

// Answers "LoadPics" with a photo of the sample folder.
class SampleDialogs final : public zb::ToolDialogs {
 public:
  explicit SampleDialogs(QString file) : file_(std::move(file)) {}
  QString OpenFile(QWidget*) override { return file_; }
  QString ChooseFolder(QWidget*, const QString&) override { return {}; }
  void ShowMessage(QWidget*, const QString&, const QString&) override {}

 private:
  QString file_;
};

// A few demo photos in a folder of their own, for the tool windows to load.
fs::path SamplePhotos(const fs::path& programDir) {
  const fs::path folder =
      fs::temp_directory_path() / ("zorbel-manual-" + std::to_string(QCoreApplication::applicationPid())) /
      "Photos";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path library = programDir / "PhotoLibs" / "Demo Colours";
  std::vector<fs::path> photos;
  for (const auto& e : fs::directory_iterator(library))
    if (e.path().extension() == ".jpg") photos.push_back(e.path());
  std::sort(photos.begin(), photos.end());
  for (std::size_t i = 0; i < photos.size() && i < 14; ++i)
    fs::copy_file(photos[i], folder / photos[i].filename());
  return folder;
}

// The window of a batch tool with the sample photos loaded and one shown.
template <typename Window>
QImage ToolWindow(const fs::path& samples) {
  std::vector<fs::path> photos;
  for (const auto& e : fs::directory_iterator(samples))
    if (e.is_regular_file()) photos.push_back(e.path());
  std::sort(photos.begin(), photos.end());
  SampleDialogs dialogs(QString::fromStdString(photos.front().string()));
  Window window(dialogs);
  window.template findChild<QPushButton*>("Button1")->click();
  auto* list = window.template findChild<QListWidget*>("flist1");
  if (list && list->count() > 3) {
    list->setCurrentRow(3);
    emit list->itemClicked(list->item(3));
  }
  // The windows show the folder's path as a user's folder of photos.
  zb::manual::ShowPathsAsInstalled(
      window, {{QString::fromStdString(samples.string()), QStringLiteral("/home/you/Pictures/Holidays")}});
  return Grab(window);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: zbtoolshots <program folder> <picture folder>\n");
    return 2;
  }
  const fs::path programDir = argv[1];
  const QString out = QString::fromLocal8Bit(argv[2]);
  try {
    fs::create_directories(argv[2]);
    const fs::path samples = SamplePhotos(programDir);
    const bool ok = ToolWindow<zb::scalder::TForm1>(samples).save(out + "/scalder.png") &&
                    ToolWindow<zb::sortling::TForm1>(samples).save(out + "/sortling.png");
    fs::remove_all(samples.parent_path());
    if (!ok) throw std::runtime_error("cannot write the pictures into " + out.toStdString());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zbtoolshots: %s\n", e.what());
    return 1;
  }
  return 0;
}
