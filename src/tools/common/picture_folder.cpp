// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/common/picture_folder.h"

#include "imaging/image_files.h"

namespace zb {

// Picks the pictures of a folder by name and tests single files by status or content.
// ScanPictureFolder relies on IsListedPictureName, which looks only at the extension, so a listed
// file may still hold something else; PictureFileExists and IsLoadablePicture settle that when the
// file is used.
std::string FileNameExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsListedPictureName(const std::string& name) {
  std::string ext = FileNameExtension(name);
  // Only a to z are changed, so the result does not depend on the locale.
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return ext == ".JPG" || ext == ".ICO" || ext == ".BMP" || IsVipsPictureExtension(ext);
}

std::vector<std::filesystem::path> ScanPictureFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    if (entry.is_directory(ec)) continue;
    // The bare name is joined to the folder again below, so the results start with the path
    // exactly as the caller gave it.
    const std::string name = entry.path().filename().native();
    if (IsListedPictureName(name)) pictures.push_back(folder / name);
  }
  return pictures;
}

bool PictureFileExists(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool IsLoadablePicture(const std::filesystem::path& path) {
  return DetectImageFileType(path) != iftOther;
}

}  // namespace zb
