// SPDX-License-Identifier: GPL-3.0-or-later
#include "project_files.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <type_traits>

#include "library/catalogue.h"
#include "foundation/file_io.h"
#include "foundation/ini_file.h"

namespace fs = std::filesystem;

namespace zb {

// project.LYS holds the cell records exactly as they lie in memory.
static_assert(std::endian::native == std::endian::little,
              "project.LYS is little-endian and stores TLayerCell as laid out in memory");
static_assert(std::is_trivially_copyable_v<TLayerCell>);

namespace {

constexpr const char* kProjectIni = "project.ini";
constexpr const char* kProjectZb8 = "project.ZB8";
constexpr const char* kProjectLys = "project.LYS";
constexpr const char* kCellImageList = "imglist.lst";
constexpr const char* kProjectsFolderName = "DeroreDerivuz";
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kLayerHeaderSize = 4 * kLayerCount;

using Zb8Image = std::array<std::uint8_t, kProjectFileSize>;

// Reserved and padding ranges of project.ZB8 in file order; together they
// hold exactly the bytes of TzbProject07::ReservedBytes.
struct ByteRange {
  std::size_t offset, size;
};
constexpr ByteRange kReservedRanges[] = {{64, 4},  {81, 3},   {87, 1},  {93, 3},  {101, 3},
                                         {112, 28}, {140, 56}, {212, 4}, {305, 3}, {325, 3}};
constexpr std::size_t ReservedTotal() {
  std::size_t n = 0;
  for (const ByteRange& r : kReservedRanges) n += r.size;
  return n;
}
static_assert(ReservedTotal() == std::tuple_size_v<decltype(TzbProject07::ReservedBytes)>);

constexpr std::size_t SectionTotal() {
  std::size_t n = kHeaderSize;
  for (std::int32_t len : kProjectSectionLengths) n += std::size_t(len);
  return n;
}
static_assert(SectionTotal() == kProjectFileSize);

// Calls f(offset, field) for every setting stored in project.ZB8, with the
// offset of the field in the file as this system writes it.
template <class Project, class F>
void ForEachZb8Field(Project& p, F&& f) {
  // Section 2: state, geometry, border.
  f(32, p.ProjectStage);
  f(36, p.MosaicWidth);
  f(40, p.MosaicHeight);
  f(44, p.CellWidth);
  f(48, p.CellHeight);
  f(52, p.Ppi);
  f(56, p.PageWidth);
  f(60, p.PageHeight);
  f(68, p.BorderSize);
  f(72, p.BorderColor);
  f(76, p.BackgroundColor);
  f(80, p.MainImageBackground);
  // Section 3: main image.
  f(84, p.MainImageLoaded);
  f(85, p.CropMainImage);
  f(86, p.MonochromeMain);
  // Section 4: cell photos and repetition.
  f(88, p.UseAllPhotos);
  f(89, p.CropCellImage);
  f(90, p.MonochromeCells);
  f(91, p.AllowHFlip);
  f(92, p.AllowVFlip);
  f(96, p.MinRepeatRadius);
  f(100, p.LimitRepeat);
  f(104, p.MinRepeatTimes);
  f(108, p.MaxRepeatTimes);
  // Section 6: cell shape.
  f(196, p.MaskIndex);
  f(200, p.PatternIndex);
  // Section 7: matching and cell effects; the points start at odd offsets.
  f(204, p.ColorEnhance);
  f(208, p.RandomLevel);
  f(216, p.AlphaMain);
  f(220, p.AlphaPen);
  f(224, p.StretchFilter);
  for (std::size_t i = 0; i < p.EnhancePoints.size(); ++i) {
    f(225 + 8 * i, p.EnhancePoints[i].x);
    f(229 + 8 * i, p.EnhancePoints[i].y);
  }
  for (std::size_t i = 0; i < p.AlphaPoints.size(); ++i) {
    f(265 + 8 * i, p.AlphaPoints[i].x);
    f(269 + 8 * i, p.AlphaPoints[i].y);
  }
  f(308, p.MaxAvgColorDiff);
  f(312, p.MaxSingleColorDiff);
  f(316, p.MaxShapeDiff);
  // Section 8: JPEG output.
  f(320, p.JpegQuality);
  f(324, p.JpegProgressive);
}

template <class T>
void PutLE(std::uint8_t* out, T value) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = std::uint8_t(U(value) >> (8 * i));
}

template <class T>
T GetLE(const std::uint8_t* in) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = U(v | (U(in[i]) << (8 * i)));
  return T(v);
}

Zb8Image EncodeZb8(const TzbProject07& p) {
  Zb8Image image{};
  for (std::size_t k = 0; k < 8; ++k) PutLE(&image[4 * k], kProjectSectionLengths[k]);
  ForEachZb8Field(p, [&](std::size_t offset, const auto& value) { PutLE(&image[offset], value); });
  std::size_t r = 0;
  for (const ByteRange& range : kReservedRanges)
    for (std::size_t i = 0; i < range.size; ++i) image[range.offset + i] = p.ReservedBytes[r++];
  return image;
}

// The bytes of a project.ZB8 placed at the offsets this system uses, with
// a mark for every byte the file actually supplied.
struct Zb8Read {
  Zb8Image bytes{};
  std::array<bool, kProjectFileSize> present{};

  bool Has(std::size_t offset, std::size_t size) const {
    return std::all_of(present.begin() + std::ptrdiff_t(offset),
                       present.begin() + std::ptrdiff_t(offset + size), [](bool b) { return b; });
  }
};

[[noreturn]] void Damaged(const fs::path& file, const std::string& what) {
  throw std::runtime_error("Damaged project file " + file.string() + ": " + what);
}

// Longest section length a project.ZB8 may declare; the known sections are
// at most 116 bytes.
constexpr std::int32_t kMaxSectionLength = 65536;

// Reads each section with the length the header gives: the part this system
// knows is used, bytes beyond it are skipped, and a shorter section leaves
// the fields past its end as they are. A file that is not exactly its header
// and the sections it declares, or that declares a negative or absurd
// length, is damaged or foreign and is refused before a byte of it is used.
Zb8Read ReadZb8(const fs::path& file) {
  TInputFile in(file, std::numeric_limits<std::uint64_t>::max());
  const std::uintmax_t fileSize = in.Size();
  const auto holds = [&](std::uintmax_t size, std::uintmax_t expected) {
    Damaged(file, "it holds " + std::to_string(size) + " bytes instead of " + std::to_string(expected));
  };
  // Without its whole header a file says nothing about its sections; it is
  // measured against the file this system writes.
  if (fileSize < kHeaderSize) holds(fileSize, kProjectFileSize);
  constexpr std::uintmax_t kLargest = kHeaderSize + 8 * std::uintmax_t(kMaxSectionLength);
  if (fileSize > kLargest)
    Damaged(file, "it holds " + std::to_string(fileSize) + " bytes, more than the " +
                      std::to_string(kLargest) + " a project file can have");
  const std::string bytes = in.ReadAll();
  if (bytes.size() != fileSize) throw std::runtime_error("Cannot read file " + file.string());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

  std::int32_t declared[8];
  std::uintmax_t total = kHeaderSize;
  for (std::size_t k = 0; k < 8; ++k) {
    declared[k] = GetLE<std::int32_t>(data + 4 * k);
    if (declared[k] < 0 || declared[k] > kMaxSectionLength)
      Damaged(file, "section " + std::to_string(k + 1) + " has the length " +
                        std::to_string(declared[k]) + ", not 0.." + std::to_string(kMaxSectionLength));
    total += std::uintmax_t(declared[k]);
  }
  if (total != fileSize) holds(fileSize, total);

  Zb8Read result;
  std::size_t fileOffset = kHeaderSize, ownOffset = kHeaderSize;
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t own = std::size_t(kProjectSectionLengths[k]);
    const std::size_t used = std::min(std::size_t(declared[k]), own);
    std::copy_n(data + fileOffset, used, result.bytes.begin() + std::ptrdiff_t(ownOffset));
    std::fill_n(result.present.begin() + std::ptrdiff_t(ownOffset), used, true);
    fileOffset += std::size_t(declared[k]);
    ownOffset += own;
  }
  return result;
}

void DecodeZb8(const Zb8Read& read, TzbProject07& p) {
  ForEachZb8Field(p, [&](std::size_t offset, auto& value) {
    using T = std::remove_reference_t<decltype(value)>;
    if (read.Has(offset, sizeof(T))) value = GetLE<T>(&read.bytes[offset]);
  });
  std::size_t r = 0;
  for (const ByteRange& range : kReservedRanges)
    for (std::size_t i = 0; i < range.size; ++i, ++r)
      if (read.present[range.offset + i]) p.ReservedBytes[r] = read.bytes[range.offset + i];
}

// The extension of a stored file name, from its last dot after the last
// separator; names written on another system may use backslashes.
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t sep = name.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return name.substr(dot);
}

// Lines of a text file as they are, so that line i stays photo i; only the
// line break at the end of the file opens no further line.
std::vector<std::string> ReadLines(const fs::path& file) { return ReadPhotoList(file); }

std::string HomeFolder(const EnvironmentLookup& env) {
  std::string home = env("HOME");
  if (home.empty())
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  return home;
}

// XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path, as user-dirs.dirs
// writes it; empty when the file has no usable line.
fs::path DocumentsFromUserDirs(const fs::path& file, const std::string& home) {
  std::string text;
  try {
    text = ReadFileBytes(file, kMaxSettingsFileBytes);
  } catch (const std::runtime_error&) {
    return {};  // missing or not fit to read: no answer here
  }
  std::istringstream in(text);
  std::string line;
  fs::path found;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string key = line.substr(start, eq - start);
    key.erase(key.find_last_not_of(" \t") + 1);
    if (key != "XDG_DOCUMENTS_DIR") continue;
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    for (const char* var : {"$HOME", "${HOME}"}) {
      const std::string v = var;
      if (value.compare(0, v.size(), v) == 0 &&
          (value.size() == v.size() || value[v.size()] == '/')) {
        value = home + value.substr(v.size());
        break;
      }
    }
    if (!value.empty() && value.front() == '/') found = value;  // the last line counts
  }
  return found;
}

std::string StringOf(const fs::path& p) { return p.string(); }

// The folder every project file is written to; a project without one would
// write into whatever the current folder happens to be.
fs::path FolderToWrite(const TzbProject07& project) {
  if (project.Projectpath.empty())
    throw std::runtime_error("Cannot save the project: it has no project folder");
  return project.Projectpath;
}

}  // namespace

fs::path DocumentsFolder(const EnvironmentLookup& env) {
  if (const std::string docs = env("XDG_DOCUMENTS_DIR"); !docs.empty()) return docs;
  const std::string home = HomeFolder(env);
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home + "/.config";
  if (fs::path docs = DocumentsFromUserDirs(fs::path(config) / "user-dirs.dirs", home);
      !docs.empty())
    return docs;
  return fs::path(home) / "Documents";
}

fs::path DocumentsFolder() {
  return DocumentsFolder([](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  });
}

fs::path ProjectsRoot(const fs::path& documentsFolder) {
  const fs::path root = documentsFolder / kProjectsFolderName;
  std::error_code ec, made;
  fs::create_directories(root, made);
  if (!fs::is_directory(root, ec))
    throw std::runtime_error("Cannot create folder " + StringOf(root) +
                             (made ? ": " + made.message() : std::string()));
  return root;
}

fs::path ProjectsRoot() { return ProjectsRoot(DocumentsFolder()); }

void SaveProjectFiles(const TzbProject07& project) {
  const fs::path dir = FolderToWrite(project);

  IniFile ini(dir / kProjectIni);
  ini.WriteString("pathpara", "Projectpath", project.Projectpath);
  ini.WriteString("pathpara", "Projectname", project.Projectname);
  ini.WriteString("pathpara", "MainimageFilename", project.MainimageFilename);
  ini.WriteString("pathpara", "OrgMainimageFilename", project.OrgMainimageFilename);
  ini.WriteInteger("renderpara", "ver", kProjectVersion);
  ini.Save();

  const Zb8Image image = EncodeZb8(project);
  WriteFileBytes(dir / kProjectZb8,
                 std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

int ReadProjectVersion(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return 0;
  return IniFile(file.parent_path() / kProjectIni).ReadInteger("renderpara", "ver", 0);
}

bool LoadProjectFiles(TzbProject07& project, const fs::path& file,
                      std::vector<std::string>& cellImageList) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  // Everything that can fail is read and checked before the project is
  // touched.
  const Zb8Read zb8 = ReadZb8(file);
  {
    // Fields a short section does not reach keep the project's values, so
    // those are checked too.
    TzbProject07 settings;
    settings.AssignSettings(project);
    DecodeZb8(zb8, settings);
    if (const std::string problem = settings.SettingsProblem(); !problem.empty())
      Damaged(file, problem);
  }
  const fs::path dir = fs::absolute(file, ec).parent_path();

  const IniFile ini(dir / kProjectIni);
  const std::string storedMain = ini.ReadString("pathpara", "MainimageFilename", "N/A");
  std::vector<std::string> list;
  const fs::path listFile = dir / kCellImageList;
  const bool hasList = PathExists(listFile);
  if (hasList) list = ReadLines(listFile);

  // The project lives where its file is now, whatever project.ini says.
  project.Projectpath = StringOf(dir);
  project.Projectname = ini.ReadString("pathpara", "Projectname", "N/A");
  project.OrgMainimageFilename = ini.ReadString("pathpara", "OrgMainimageFilename", "N/A");
  project.MainimageFilename = StringOf(dir / ("mainimage" + ExtensionOf(storedMain)));
  DecodeZb8(zb8, project);
  if (hasList) cellImageList = std::move(list);
  return true;
}

void SaveLayers(const TzbProject07& project) {
  if (project.ProjectStage <= 0) return;
  const fs::path file = FolderToWrite(project) / kProjectLys;
  std::uint8_t header[kLayerHeaderSize] = {};
  for (int k = 1; k <= kLayerCount; ++k) {
    const std::uint64_t bytes = std::uint64_t(project.Layer(k).Cells.size()) * sizeof(TLayerCell);
    if (bytes > std::uint64_t(INT32_MAX))
      throw std::runtime_error("Too many cells to write " + file.string());
    PutLE(&header[4 * std::size_t(k - 1)], std::int32_t(bytes));
  }
  TSafeFileWriter out(file);
  out.Write(header, sizeof header);
  for (int k = 1; k <= kLayerCount; ++k) {
    const std::vector<TLayerCell>& cells = project.Layer(k).Cells;
    out.Write(cells.data(), cells.size() * sizeof(TLayerCell));
  }
  out.Commit();
}

bool LoadLayers(TzbProject07& project, const TMaskCatalogue& catalogue, TBitmap32& mainImage,
                TProgress& progress) {
  if (project.ProjectStage <= 0 || project.Projectpath.empty()) return false;
  const fs::path file = fs::path(project.Projectpath) / kProjectLys;
  if (!PathExists(file)) return false;
  // Its size is measured against the grids below before the cells are read.
  TInputFile in(file, std::numeric_limits<std::uint64_t>::max());
  const std::uintmax_t fileSize = in.Size();

  // The length table must describe the file exactly before the grids are
  // built or a record is read.
  std::uint8_t header[kLayerHeaderSize] = {};
  if (fileSize < kLayerHeaderSize || in.Read(header, sizeof header) != sizeof header)
    Damaged(file, "it is shorter than its table of layer lengths");
  std::int64_t declared[kLayerCount];
  std::uint64_t total = kLayerHeaderSize;
  for (int k = 0; k < kLayerCount; ++k) {
    const std::int32_t bytes = GetLE<std::int32_t>(&header[4 * k]);
    if (bytes < 0 || bytes % std::int32_t(sizeof(TLayerCell)) != 0)
      Damaged(file, "layer " + std::to_string(k + 1) + " has the length " + std::to_string(bytes) +
                        ", not a whole number of cells");
    declared[k] = bytes / std::int32_t(sizeof(TLayerCell));
    total += std::uint64_t(bytes);
  }
  if (total != fileSize)
    Damaged(file, "it holds " + std::to_string(fileSize) + " bytes but its cells need " +
                      std::to_string(total));

  project.Pattern = catalogue.LoadPattern(project.MaskIndex, project.PatternIndex);
  project.BuildLayers(mainImage, progress);
  for (int k = 1; k <= kLayerCount; ++k)
    if (declared[k - 1] != std::int64_t(project.Layer(k).Cells.size()))
      Damaged(file, "layer " + std::to_string(k) + " holds " + std::to_string(declared[k - 1]) +
                        " cells but the project's pattern gives " +
                        std::to_string(project.Layer(k).Cells.size()));

  // Cells are checked as they are read and replace the built ones only when
  // the whole file is sound. A cell may reach past the mosaic's edge, but
  // not by more than the mosaic's own size, and it has the cell size.
  const std::int64_t mw = project.MosaicWidth, mh = project.MosaicHeight;
  const auto inside = [](std::int64_t v, std::int64_t size) { return v >= -size && v <= 2 * size; };
  std::array<std::vector<TLayerCell>, kLayerCount> read;
  for (int k = 1; k <= kLayerCount; ++k) {
    std::vector<TLayerCell>& cells = read[std::size_t(k - 1)];
    cells.resize(project.Layer(k).Cells.size());
    in.ReadExactly(cells.data(), cells.size() * sizeof(TLayerCell));
    std::size_t index = 0;
    for (TLayerCell& cell : cells) {
      const TRect& r = cell.Rect;
      const std::string where = "cell " + std::to_string(index) + " of layer " +
                                std::to_string(k) + " (" + std::to_string(r.Left) + ", " +
                                std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
                                std::to_string(r.Bottom) + ")";
      if (!inside(r.Left, mw) || !inside(r.Right, mw) || !inside(r.Top, mh) || !inside(r.Bottom, mh))
        Damaged(file, where + " lies far outside the mosaic");
      // Every cell of a grid has the project's cell size.
      if (r.Width() != project.CellWidth || r.Height() != project.CellHeight)
        Damaged(file, where + " is not " + std::to_string(project.CellWidth) + " x " +
                          std::to_string(project.CellHeight) + " pixels");
      ++index;
    }
  }
  for (int k = 1; k <= kLayerCount; ++k) project.Layer(k).Cells = std::move(read[std::size_t(k - 1)]);
  return true;
}

std::string ProjectNameFor(const fs::path& mainImage, std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return StringOf(mainImage.stem()) + "-" + std::to_string(tm.tm_year + 1900) + "-" +
         std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday) + "-" +
         std::to_string(tm.tm_hour) + "-" + std::to_string(tm.tm_min) + "-" +
         std::to_string(tm.tm_sec);
}

fs::path CreateProjectOnDisk(TzbProject07& working, TzbProject07& mainProject,
                             const fs::path& parentFolder,
                             const std::vector<std::string>& checkedLibraries,
                             const std::vector<std::string>& ownPhotos,
                             std::vector<std::string>& cellImageList,
                             std::chrono::system_clock::time_point now, TProgress& progress) {
  {
    TzbProject07 settings;
    settings.AssignSettings(working);
    settings.ProjectStage = 0;
    if (const std::string problem = settings.SettingsProblem(); !problem.empty())
      throw std::runtime_error("Cannot create the project: " + problem);
  }
  const fs::path mainImage = working.OrgMainimageFilename;
  std::error_code ec;
  if (mainImage.empty() || !fs::is_regular_file(mainImage, ec))
    throw std::runtime_error("The main image does not exist: " + working.OrgMainimageFilename);
  if (parentFolder.empty() || !fs::is_directory(parentFolder, ec))
    throw std::runtime_error("The project folder does not exist: " + StringOf(parentFolder));

  // A name that is taken (an earlier project of the same second, or a
  // folder of the user's) is never written into: count on instead.
  const std::string baseName = ProjectNameFor(mainImage, now);
  std::string name;
  fs::path dir;
  for (int n = 1;; ++n) {
    if (n > 10000)
      throw std::runtime_error("Cannot find a free project folder name for " + baseName);
    name = n == 1 ? baseName : baseName + "-" + std::to_string(n);
    dir = parentFolder / name;
    if (fs::exists(fs::symlink_status(dir, ec))) continue;
    if (fs::create_directory(dir, ec)) break;
    if (ec) throw std::runtime_error("Cannot create folder " + StringOf(dir) + ": " + ec.message());
  }

  try {
    const fs::path copy = dir / ("mainimage" + StringOf(mainImage.extension()));
    fs::copy_file(mainImage, copy, fs::copy_options::overwrite_existing, ec);
    if (ec)
      throw std::runtime_error("Cannot copy " + StringOf(mainImage) + " to " + StringOf(copy));
    std::vector<std::string> list = BuildCellImageList(checkedLibraries, ownPhotos, dir, progress);

    // Written from a copy first, so that a failure leaves both projects
    // as they were.
    TzbProject07 made;
    made.AssignSettings(working);
    made.Projectpath = StringOf(dir);
    made.Projectname = name;
    made.MainimageFilename = StringOf(copy);
    made.ProjectStage = 0;
    SaveProjectFiles(made);

    working.Projectpath = made.Projectpath;
    working.Projectname = made.Projectname;
    working.MainimageFilename = made.MainimageFilename;
    working.ProjectStage = 0;
    mainProject.AssignSettings(working);
    mainProject.ReservedBytes = {};  // a new project, not the one loaded before
    cellImageList = std::move(list);
  } catch (...) {
    fs::remove_all(dir, ec);
    throw;
  }
  return dir / kProjectZb8;
}

}  // namespace zb
