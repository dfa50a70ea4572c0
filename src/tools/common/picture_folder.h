// SPDX-License-Identifier: GPL-3.0-or-later
// The picture list of the batch tools: the pictures of one folder, picked by
// the extension of their names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zb {

// The extension of a file name: the part from its last dot on, dot
// included; empty when the name has no dot.
std::string FileNameExtension(const std::string& name);

// True when the extension, upper-cased, is exactly ".JPG", ".ICO", ".BMP" or
// one of the pictures read through libvips (".PNG", ".WEBP", ".TIF",
// ".TIFF", ".HEIC", ".HEIF", ".AVIF"). ".jpeg" and everything else is not a
// picture for the batch tools.
bool IsListedPictureName(const std::string& name);

// folder / name for every entry of `folder` that is not a folder (hidden
// files included) and whose name IsListedPictureName, in the order the
// directory listing gives them. Sub-folders are not entered. A folder that
// cannot be listed raises std::filesystem::filesystem_error.
std::vector<std::filesystem::path> ScanPictureFolder(const std::filesystem::path& folder);

// True when `path` names something that exists and is not a folder.
bool PictureFileExists(const std::filesystem::path& path);

// True when the content of the file is of a type the loaders read (JPEG,
// BMP, PNG, WebP, TIFF, HEIC, AVIF). A file that cannot be opened raises ImageFileError.
bool IsLoadablePicture(const std::filesystem::path& path);

}  // namespace zb
