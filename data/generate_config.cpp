// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate_config.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cell_shapes.h"
#include "demo_pictures.h"
#include "imaging/jpeg_codec.h"
#include "library/catalogue.h"
#include "library/library_builder.h"
#include "model/curve_file.h"
#include "foundation/ini_file.h"
#include "model/project.h"
#include "viewer/program_config.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Builds the program folder's shipped configuration from two text sources and painted demo
// pictures. Both sources are parsed into memory first; the mask catalogue, the curve files, three
// JPEG libraries, the main image and the install settings are then written in that order. Each
// library comes from a recipe that pairs a name, a type and a count with a paint function, and one
// writer turns any recipe into a folder. Faults travel as exceptions, so a failure while writing
// leaves the steps already done on disk.
constexpr int kPhotoWidth = 160, kPhotoHeight = 120;
constexpr int kTileSize = 64;
constexpr int kPhotoQuality = 85;
constexpr int kMainImageWidth = 800, kMainImageHeight = 600;
constexpr int kMainImageQuality = 92;

// Binary mode keeps the bytes as they are. An empty file gives an empty string, not an error; only
// a failed open throws.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is tested after the flush, so one check catches a failed open, a failed write and
// buffered bytes that could not be stored.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("Cannot write file " + file.string());
}

// ---- curve files ----------------------------------------------------------

struct TNamedCurve {
  std::string File;
  TCurvePoints Points;
};

// curves.txt: per line a file name ending in .ehc or .amc and five points.
std::vector<TNamedCurve> ReadCurveSource(const fs::path& source) {
  std::vector<TNamedCurve> curves;
  std::istringstream in(ReadText(source));
  std::string raw;
  // The count includes blank and comment lines, so the number in an error message matches the line
  // in the source file.
  for (int line = 1; std::getline(in, raw); ++line) {
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    TNamedCurve curve;
    // Nothing left after the comment is cut means nothing to read. A carriage return counts as
    // white space here, so files with Windows line ends parse too.
    if (!(words >> curve.File)) continue;
    const auto fail = [&](const std::string& what) {
      throw std::runtime_error(source.string() + ":" + std::to_string(line) + ": " + what);
    };
    const std::string ext = fs::path(curve.File).extension().string();
    // Comparing with filename() refuses folder parts such as "sub/a.ehc", which keeps the output
    // inside the curve folder. A bare ".ehc" has no extension by the path rules and fails as well.
    if ((ext != ".ehc" && ext != ".amc") || fs::path(curve.File).filename() != curve.File)
      fail("a curve file name ends with .ehc or .amc: " + curve.File);
    // WriteCurves writes these two names first, so a listed curve would overwrite the defaults.
    if (curve.File == "default.ehc" || curve.File == "default.amc")
      fail(curve.File + " holds the project defaults and is not listed");
    for (std::size_t i = 0; i < curve.Points.size(); ++i) {
      TCurvePoint& p = curve.Points[i];
      if (!(words >> p.x >> p.y)) fail("five points x y expected");
      if (p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255) fail("values run from 0 to 255");
      // Equal values fail too: x values 0, 64, 64 stop at the third point.
      if (i > 0 && p.x <= curve.Points[i - 1].x) fail("x must ascend");
    }
    std::string extra;
    if (words >> extra) fail("more than five points");
    curves.push_back(curve);
  }
  return curves;
}

void WriteCurves(const fs::path& folder, const std::vector<TNamedCurve>& curves) {
  fs::create_directories(folder);
  // A freshly constructed project supplies the default points, so the two files follow any change
  // to the project's own defaults.
  const TzbProject07 defaults;
  WriteCurveFile(folder / "default.ehc", defaults.EnhancePoints);
  WriteCurveFile(folder / "default.amc", defaults.AlphaPoints);
  for (const TNamedCurve& curve : curves) WriteCurveFile(folder / curve.File, curve.Points);
}

// ---- libraries ------------------------------------------------------------

struct TLibraryRecipe {
  const char* Name;
  std::int32_t Type;
  int Count;
  gen::TDemoPicture (*Paint)(int index);
};

gen::TDemoPicture PaintColourPhoto(int i) {
  // Mostly landscape; every tenth picture stands upright.
  return i % 10 == 7 ? gen::ColourPhoto(i, kPhotoHeight, kPhotoWidth)
                     : gen::ColourPhoto(i, kPhotoWidth, kPhotoHeight);
}

// Indices 4, 14, 24 and so on swap the sides to 120 x 160; these become files 005_, 015_, 025_.
gen::TDemoPicture PaintShapePhoto(int i) {
  return i % 10 == 4 ? gen::ShapePhoto(i, kPhotoHeight, kPhotoWidth)
                     : gen::ShapePhoto(i, kPhotoWidth, kPhotoHeight);
}

gen::TDemoPicture PaintTile(int i) { return gen::TilePicture(i, kTileSize); }

void WriteLibrary(const fs::path& root, const TLibraryRecipe& recipe) {
  const fs::path folder = root / recipe.Name;
  // Clearing the folder first keeps pictures of an earlier, larger run from staying beside a
  // shorter list.
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<TFileListEntry> photos;
  for (int i = 0; i < recipe.Count; ++i) {
    const gen::TDemoPicture picture = recipe.Paint(i);
    char number[16];
    // Index 0 becomes "001_". The zero padding keeps name order equal to paint order up to 999
    // pictures.
    std::snprintf(number, sizeof number, "%03d_", i + 1);
    const std::string name = number + picture.Kind + ".jpg";
    SaveJpeg(picture.Picture, folder / name, kPhotoQuality);
    // The size is read back from disk, so the entry can only be made after the JPEG is saved.
    photos.push_back({name, fs::file_size(folder / name), "JPG"});
  }
  WriteText(folder / "filelist.lst", FileListText(photos));

  IniFile config;
  config.WriteString("LibCFG07", "colname", recipe.Name);
  config.WriteInteger("LibCFG07", "coltype", recipe.Type);
  config.WriteInteger("LibCFG07", "PhotoCount", recipe.Count);
  config.WriteInteger("LibCFG07", "PathType", 1);
  config.WriteString("LibCFG07", "Path", ".");
  config.WriteString("LibCFG07", "CharFont", "NOFONT");
  config.Save(folder / "libcfg.cfg");
}

}  // namespace

void GenerateShippedConfig(const fs::path& programDir, const fs::path& dataSourceDir,
                           const TShippedConfigOptions& options) {
  // Read every source before anything is written, so a fault leaves the
  // previous configuration as it was.
  const std::vector<gen::TMaskSource> masks = gen::ReadMaskSource(dataSourceDir / "masks.txt");
  const std::vector<TNamedCurve> curves = ReadCurveSource(dataSourceDir / "curves.txt");

  fs::remove_all(programDir / "masks");
  gen::WriteMaskCatalogue(masks, programDir / "masks");
  WriteCurves(programDir / "config" / "enhance", curves);

  const fs::path libraries = programDir / "PhotoLibs";
  for (const TLibraryRecipe& recipe : {
           TLibraryRecipe{"Demo Colours", kPhotoLibraryType, options.PhotosPerLibrary,
                          PaintColourPhoto},
           TLibraryRecipe{"Demo Shapes", kPhotoLibraryType, options.PhotosPerLibrary,
                          PaintShapePhoto},
           TLibraryRecipe{"Demo Tiles", kTileLibraryType, options.TileCount, PaintTile},
       })
    WriteLibrary(libraries, recipe);

  fs::create_directories(programDir / "demo");
  SaveJpeg(gen::DemoMainImage(kMainImageWidth, kMainImageHeight),
           programDir / "demo" / "mainimage.jpg", kMainImageQuality);

  // Existing folders keep their contents here, unlike masks and the libraries, which are removed
  // and rebuilt.
  fs::create_directories(programDir / "projects");
  fs::create_directories(programDir / "toolkit");
  // The web addresses of zorbel's Help menu, a setting of the installation.
  WriteInstallSettings(programDir, TInstallSettings{});
}

}  // namespace zb
