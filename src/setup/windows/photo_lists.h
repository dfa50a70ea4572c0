// SPDX-License-Identifier: GPL-3.0-or-later
// The photo tab of a mode window: the photo libraries (ticked to take part,
// clicked to list their photos), the user's own photos (files, folders,
// photo list files) and the information panel of the photo clicked last;
// the counts of what is selected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/catalogue.h"

class QListWidgetItem;
class QWidget;

namespace zb {

class TModeWindow;

class TPhotoLists {
 public:
  explicit TPhotoLists(TModeWindow& window);

  // Builds the tab into the window's controls and adds it to its tabs.
  QWidget* BuildTab(const char* caption);
  // Lists the libraries on disk again; ticked libraries that are still
  // there stay ticked.
  void RefreshLibraries();

  std::vector<std::string> CheckedLibraries() const;
  std::vector<std::string> CheckedLibraryNames() const;
  std::vector<std::string> OwnPhotos() const;
  std::int64_t SelectedPhotoCount() const { return selectedPhotoCount_; }
  const std::vector<std::string>& LibraryPaths() const { return liblisthide_; }

 private:
  void FillLibraryList(const std::vector<std::string>& ticked);
  void liblistClick(QListWidgetItem* item);
  void PhotolistClick();
  void myphotolistClick();
  void ShowInfo(const std::string& file, bool show);
  void AddFilesClick();
  void AddFolderClick();
  void DeleteSelectedClick();
  void ClearAllClick();
  void SaveListClick();
  void LoadListClick();
  void OwnPhotosChanged();
  void Recount();

  TModeWindow& w_;
  std::vector<std::string> liblisthide_;  // the folders of the listed libraries
  Tlibcfg currentLib_;
  std::int64_t selectedPhotoCount_ = 0;
};

}  // namespace zb
