// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_project.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <ostream>
#include <system_error>

#include "export/web_mosaic.h"
#include "imaging/image_files.h"
#include "library/library_roots.h"
#include "model/mask_catalogue.h"
#include "model/curve_file.h"
#include "model/project_files.h"
#include "render/random.h"
#include "render/render_job.h"

namespace fs = std::filesystem;

namespace zb::cli {

namespace {

// Carries out the project commands: it turns options into a project, writes it to disk, renders
// it, and lists the photo libraries. BuildWorkingProject checks photos, main image and cell shape
// against what is on the disk, then passes the options through the calculator's controls;
// CreateProject hands the result to the disk writer. RenderProject loads a saved project and runs
// the render job, while TConsoleEvents passes the job's log and steps to two streams. Refusals
// leave through Fail as a TCliError, with status 1 unless the caller asks for the usage status.
[[noreturn]] void Fail(const std::string& message, int exitCode = kExitFailure) {
  throw TCliError(message, exitCode);
}

fs::path Absolute(const std::string& path) {
  // The file need not exist. lexically_normal works on the text alone, so "a/../b" becomes "b"
  // without a look at the disk; if no absolute path can be made, the path stays as typed.
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? fs::path(path) : p.lexically_normal();
}

TSizeWindow WindowOf(TCreateMode mode) {
  switch (mode) {
    case TCreateMode::Beginner: return TSizeWindow::Beginner;
    case TCreateMode::Advanced: return TSizeWindow::Intermediate;
    case TCreateMode::Tile: return TSizeWindow::Tile;
  }
  return TSizeWindow::Beginner;
}

// Serves the error messages, where an empty list reads "none" instead of leaving a gap.
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

// Keeps order and length, so names[i] belongs to paths[i]; CheckedLibraries relies on this when it
// picks folders by name.
std::vector<std::string> FolderNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& p : paths) names.push_back(fs::path(p).filename().string());
  return names;
}

// The libraries named on the command line, as the window's list holds them
// (full paths) and in its order.
std::vector<std::string> CheckedLibraries(const TCreateOptions& o, const fs::path& programDir) {
  const bool tile = o.Mode == TCreateMode::Tile;
  const std::vector<std::string> listed =
      ListAllLibraries(programDir, tile ? kTileLibraryType : -1);
  const std::vector<std::string> names = FolderNames(listed);
  for (const std::string& wanted : o.Libraries) {
    if (std::find(names.begin(), names.end(), wanted) != names.end()) continue;
    // Lists once more without asking for the tile type, to tell a library of the wrong kind from a
    // name that is unknown.
    const std::vector<std::string> all = FolderNames(ListAllLibraries(programDir, -1));
    if (tile && std::find(all.begin(), all.end(), wanted) != all.end())
      Fail("--library: '" + wanted + "' is not a tile library (tile libraries: " + Joined(names) +
               ")",
           kExitUsage);
    Fail("--library: unknown photo library '" + wanted + "' (available: " + Joined(names) + ")",
         kExitUsage);
  }
  // Walks the listed folders rather than the wanted names: that gives the window's order, and a
  // name typed twice does not add its folder twice.
  std::vector<std::string> checked;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (std::find(o.Libraries.begin(), o.Libraries.end(), names[i]) != o.Libraries.end())
      checked.push_back(listed[i]);
  return checked;
}

// `emptyFolders` receives the photo folders in which the scan found nothing.
std::vector<std::string> OwnPhotos(const TCreateOptions& o, std::vector<std::string>& emptyFolders) {
  std::vector<std::string> photos;
  // Expands the sources in the order typed. A photo reached through two sources is entered twice,
  // as nothing here removes duplicates.
  for (const TPhotoSource& source : o.Photos) {
    const fs::path path = Absolute(source.Path);
    std::error_code ec;
    if (source.Kind == TPhotoSource::TKind::List) {
      if (!fs::is_regular_file(path, ec)) Fail("--photo-list: no such file " + path.string());
      try {
        for (std::string& line : ReadPhotoList(path)) photos.push_back(std::move(line));
      } catch (const std::exception& e) {
        // The reader's exception keeps its text but leaves as a TCliError with status 1.
        Fail(e.what());
      }
    } else if (fs::is_directory(path, ec)) {
      const std::size_t before = photos.size();
      ScanFolder(path, photos, o.Recursive);
      // An unchanged count means that the scan added nothing. This is no failure by itself:
      // BuildWorkingProject names these folders if no other source has photos either.
      if (photos.size() == before) emptyFolders.push_back(path.string());
    } else if (fs::is_regular_file(path, ec)) {
      photos.push_back(path.string());
    } else {
      Fail("--photos: no such file or folder " + path.string());
    }
  }
  return photos;
}

// The curve a curve option names: a file as given, or a bare name looked up
// in config/enhance (with the extension of the curve added when missing).
TCurvePoints CurveFromFile(const std::string& option, const std::string& name,
                           const std::string& extension, const fs::path& programDir,
                           const TCurvePoints& start) {
  // For "soft" with ".ehc" the order is: soft from the current folder, config/enhance/soft, then
  // config/enhance/soft.ehc. A name that contains a folder is tried as given and nowhere else.
  std::vector<fs::path> candidates = {Absolute(name)};
  const fs::path bare(name);
  if (!bare.has_parent_path()) {
    const fs::path folder = programDir / "config" / "enhance";
    candidates.push_back(folder / bare);
    if (bare.extension().empty()) candidates.push_back(folder / (name + extension));
  }
  for (const fs::path& file : candidates) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    // The first existing file decides; if it cannot be read, the command fails instead of trying
    // the next place. The reader works on a copy, as start belongs to the caller.
    TCurvePoints points = start;
    if (!ReadCurveFile(file, points)) Fail(option + ": cannot read " + file.string());
    // A point outside the range gives the usage status, unlike a file that is missing or
    // unreadable.
    for (const TCurvePoint& p : points)
      if (p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255)
        Fail(option + ": a point of " + file.string() + " lies outside 0..255", kExitUsage);
    return points;
  }
  Fail(option + ": no such curve file '" + name + "'");
}

// The Advanced window's curves: the program-wide point sets loaded from
// the default curve files at start (five points (0, 0) without them),
// unless a file or points are given.
TCurvePoints AdvancedCurve(const std::string& option, const std::string& file,
                           const std::optional<TCurvePoints>& points, const std::string& extension,
                           const fs::path& programDir) {
  TCurvePoints start{};
  // The result is not tested, because the default file may be absent.
  ReadCurveFile(programDir / "config" / "enhance" / ("default" + extension), start);
  // Points from the command line win over a curve file when both are set.
  if (points) return *points;
  if (!file.empty()) return CurveFromFile(option, file, extension, programDir, start);
  return start;
}

void LoadMainImage(const fs::path& path, TSize& size) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) Fail("Main image not found: " + path.string());
  // The Fail inside this block throws a TCliError, which the ImageFileError handler does not
  // catch, so its message arrives unchanged.
  try {
    if (DetectImageFileType(path) == iftOther)
      Fail("Main image is not a picture of a type this program reads (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF): " + path.string());
    TBitmap32 bitmap;
    // Decodes the whole picture although just its size is kept, so a file that cannot be decoded
    // is refused before a project is made.
    LoadImageFile32(bitmap, path);
    size = TSize{bitmap.Width(), bitmap.Height()};
  } catch (const ImageFileError& e) {
    Fail(e.what());
  }
  if (size.Width < 1 || size.Height < 1) Fail("Main image has no pixels: " + path.string());
}

// Sizes from the options into the calculator's controls.
void SetSizeControls(const TCreateOptions& o, TSizeControls& c) {
  const TSizeWindow window = c.Window;
  // For options from the command line, CheckCreate has already refused names that FindPaper does
  // not know. Custom sides without a paper name need the custom entry chosen for them, or they
  // would go with the default paper.
  if (!o.Paper.empty())
    c.PaperIndex = FindPaper(window, o.Paper);
  else if (o.Custom)
    c.PaperIndex = int(PaperList(window).size()) - 1;  // the custom entry
  if (o.Custom) {
    c.CustomWidth = o.Custom->Width;
    c.CustomHeight = o.Custom->Height;
  }
  c.CustomUnit = o.Unit;
  if (o.Ppi) c.PpiIndex = FindPpi(*o.Ppi);
  c.Fit = o.Fit;
  c.Portrait = o.Portrait;
  // There is no separate switch for multipage output: a page size being set is what turns it on.
  if (o.Pages) {
    c.Multipage = true;
    c.PageWidthPixels = o.Pages->Width;
    c.PageHeightPixels = o.Pages->Height;
  }
  if (o.Cell) {
    c.CellWidthPixels = o.Cell->Width;
    c.CellHeightPixels = o.Cell->Height;
  }
  if (o.Tile) {
    c.TileWidth = o.Tile->Width;
    c.TileHeight = o.Tile->Height;
  }
  c.TileUnit = o.TileUnit;
}

}  // namespace

fs::path ProgramDir() {
  std::error_code ec;
  // On Linux this link names the file of the running program, so its data folders are found from
  // whatever folder the command is started in. If the link cannot be read, the current folder is
  // used.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

// Goes through photos, main image, cell shape, options and sizes in turn, and throws at the first
// that does not fit. The cell count comes near the end because it needs the sizes that
// ApplySettings puts into the project.
TWorkingProject BuildWorkingProject(const TCreateOptions& o, const fs::path& programDir) {
  TWorkingProject w;
  TzbProject07& p = w.Project;

  // Photos first: without any, nothing else matters.
  w.CheckedLibraries = CheckedLibraries(o, programDir);
  std::vector<std::string> emptyFolders;
  w.OwnPhotos = OwnPhotos(o, emptyFolders);
  w.Selection = CountSelection(w.CheckedLibraries, w.OwnPhotos.size());
  if (w.Selection.Total <= 0) {
    std::string why = "You have not load any images for cells";
    // Puts the empty folders into one bracket: two of them give " (no photos in /a, /b)", or "/b
    // or below)" at the end after a recursive scan.
    for (std::size_t i = 0; i < emptyFolders.size(); ++i)
      why += (i == 0 ? " (no photos in " : ", ") + emptyFolders[i];
    if (!emptyFolders.empty()) why += o.Recursive ? " or below)" : ")";
    Fail(why);
  }

  const fs::path mainImage = Absolute(o.MainImage);
  LoadMainImage(mainImage, w.MainImageSize);

  const TMaskCatalogue catalogue(programDir / "masks");
  // Must come before the range tests, which take their limits from the catalogue.
  if (!catalogue.IsOpen())
    Fail("No cell shapes: " + (programDir / "masks" / "patterndefine.ini").string() + " is missing");
  // Shapes count from 1, so the count itself is a valid choice. The limits depend on the catalogue
  // on the disk, and the mask is tested before its patterns are counted.
  if (o.Mask > catalogue.MaskCount())
    Fail("--mask: choose 1.." + std::to_string(catalogue.MaskCount()) + ", got " +
             std::to_string(o.Mask),
         kExitUsage);
  if (o.Pattern > catalogue.PatternCount(o.Mask))
    Fail("--pattern: mask " + std::to_string(o.Mask) + " has patterns 1.." +
             std::to_string(catalogue.PatternCount(o.Mask)) + ", got " + std::to_string(o.Pattern),
         kExitUsage);
  const TZBPattern pattern = catalogue.LoadPattern(o.Mask, o.Pattern);

  // The window's options as these choices set its controls.
  TModeOptions options = TModeOptions::Defaults(WindowOf(o.Mode));
  // These plain fields replace the window's defaults whether or not their options were given. The
  // optional ones further down keep the window's value when unset.
  options.MonoMain = o.MonoMain;
  options.MonoCells = o.MonoCells;
  options.CropCells = o.CropCells;
  options.UseAll = o.UseAll;
  options.Border = o.Border;
  options.BorderColor = o.BorderColor;
  options.Random = o.Random;
  options.Enhance = o.Enhance;
  options.Alpha = o.Alpha;
  options.HFlip = o.HFlip;
  options.VFlip = o.VFlip;
  options.LimitRepeat = o.LimitRepeat;
  options.RepeatRadius = o.RepeatRadius.value_or(options.RepeatRadius);
  options.MaxRepeat = o.MaxRepeat.value_or(options.MaxRepeat);
  options.MinRepeat = o.MinRepeat.value_or(options.MinRepeat);
  options.MaxShapeDiff = o.MaxShapeDiff.value_or(options.MaxShapeDiff);
  options.MaxColorDiff = o.MaxColorDiff.value_or(options.MaxColorDiff);
  options.MaxChannelDiff = o.MaxChannelDiff.value_or(options.MaxChannelDiff);
  // In the other modes the curve points stay those of the defaults, and no curve file is read.
  if (o.Mode == TCreateMode::Advanced) {
    options.EnhancePoints =
        AdvancedCurve("--enhance-curve", o.EnhanceCurveFile, o.EnhancePoints, ".ehc", programDir);
    options.AlphaPoints =
        AdvancedCurve("--alpha-curve", o.AlphaCurveFile, o.AlphaPoints, ".amc", programDir);
  }

  // "Load Main Image", then "Apply settings" with the same calculator.
  p.OrgMainimageFilename = mainImage.string();
  w.Controls = TSizeControls::Defaults(WindowOf(o.Mode));
  SetSizeControls(o, w.Controls);
  // Copied before ApplySettings receives w.Controls and may change it. The comparison afterwards
  // shows which custom sides were cut back, and each becomes a note instead of a failure.
  const TSizeControls typed = w.Controls;
  try {
    ApplySettings(WindowOf(o.Mode), p, w.Controls, options, mainImage.string(), w.MainImageSize,
                  TCellShapeChoice{o.Mask, o.Pattern, pattern});
  } catch (const std::exception& e) {
    // A refusal at this point comes from the settings asked for, so it carries the usage status.
    Fail(e.what(), kExitUsage);
  }
  const char* unit = o.Unit == TLengthUnit::Inch ? " inch" : " cm";
  if (typed.CustomWidth != w.Controls.CustomWidth)
    w.Notes.push_back("--custom: width " + typed.CustomWidth + unit + " cut back to " +
                      w.Controls.CustomWidth + unit);
  if (typed.CustomHeight != w.Controls.CustomHeight)
    w.Notes.push_back("--custom: height " + typed.CustomHeight + unit + " cut back to " +
                      w.Controls.CustomHeight + unit);

  w.CellCount = p.CountPatternCells(pattern);
  // Tests the mosaic's sides along with the count, since either can leave nothing to draw; the
  // message shows the numbers behind it.
  if (p.MosaicWidth < 1 || p.MosaicHeight < 1 || w.CellCount < 1)
    Fail("No cell fits: cells of " + std::to_string(p.CellWidth) + " x " +
             std::to_string(p.CellHeight) + " on a mosaic of " + std::to_string(p.MosaicWidth) +
             " x " + std::to_string(p.MosaicHeight) + " pixels",
         kExitUsage);
  // The render would refuse such a pattern only after indexing the photos.
  if (w.CellCount > kMaxProjectCells)
    Fail("Too many cells: cells of " + std::to_string(p.CellWidth) + " x " + std::to_string(p.CellHeight) +
             " on a mosaic of " + std::to_string(p.MosaicWidth) + " x " + std::to_string(p.MosaicHeight) +
             " pixels give " + std::to_string(w.CellCount) + " cells, more than the " +
             std::to_string(kMaxProjectCells) + " a project can hold: choose larger cells",
         kExitUsage);
  // The optional holds a value when the settings are refused, and its text becomes the message.
  if (const std::optional<TCreateRefusal> refusal = CheckProjectSettings(p)) Fail(refusal->Text, kExitUsage);
  return w;
}

TCreatedProject CreateProject(const TCreateOptions& options, const fs::path& programDir,
                              std::chrono::system_clock::time_point now) {
  TCreatedProject made;
  // Stands outside the try block, so its errors keep their own status and wording.
  made.Working = BuildWorkingProject(options, programDir);
  fs::path parent;
  try {
    parent = options.ProjectsDir.empty() ? ProjectsRoot() : Absolute(options.ProjectsDir);
    // Photos left out of the list are told on standard error.
    struct TSkipped final : TProgress {
      void Log(const std::string& line) override { std::cerr << line << '\n'; }
    } skipped;
    made.ProjectFile = CreateProjectOnDisk(made.Working.Project, made.Project, parent,
                                           made.Working.CheckedLibraries, made.Working.OwnPhotos,
                                           made.CellImageList, now, skipped);
  } catch (const TCliError&) {
    // Must stay ahead of the next handler: TCliError is a std::exception too, and would be thrown
    // anew there with status 1.
    throw;
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // rfind with position 0 tests for a prefix. The hints depend on the exact wording of these
    // messages, so a message changed at its source would still fail the command but lose its hint.
    if (message.rfind("Cannot create folder ", 0) == 0)
      Fail(message + " (choose a folder you can write to)");
    if (message.rfind("The project folder does not exist", 0) == 0)
      Fail(message + " (make it first, or give another with --projects)");
    Fail(message);
  }
  return made;
}

namespace {

// The render job's window-less face: the log on one stream, the progress of
// each stage on another. The job's closing message is held back: the
// command tells it last, with the photos that were skipped.
class TConsoleEvents : public TRenderEvents {
 public:
  // Keeps references, so the stream and the progress must outlive this object.
  TConsoleEvents(std::ostream& log, TStageProgress& progress) : log_(log), progress_(progress) {}

  void Stage(const std::string& name, std::int64_t steps) override { progress_.Stage(name, steps); }
  void Step(std::int64_t done) override { progress_.Step(done); }
  void Log(const std::string& line) override {
    progress_.ClearLine();
    log_ << line << '\n' << std::flush;
    // "Error: " has 7 characters, so substr(7) keeps what follows it. A later error replaces an
    // earlier one, and RenderProject puts the last into its failure message.
    if (line.rfind("Error: ", 0) == 0) lastError_ = line.substr(7);
  }
  void JobFinished(const std::string& message) override { finished_ = message; }
  void Pause(int) override {}

  const std::string& LastError() const { return lastError_; }
  const std::string& Finished() const { return finished_; }

 private:
  std::ostream& log_;
  TStageProgress& progress_;
  std::string lastError_;
  std::string finished_;
};

// Compares without regard to case, so project.zb8 passes as well as project.ZB8.
bool IsProjectFileName(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".zb8";
}

std::vector<fs::path> OutputFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // If output.bmp exists it is the whole answer, and page files beside it are not listed.
  if (fs::is_regular_file(folder / "output.bmp", ec)) return {folder / "output.bmp"};
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("output_x", 0) == 0 && e.path().extension() == ".bmp") files.push_back(e.path());
  }
  // A directory is listed in no promised order, so sorting gives the caller a steady one.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Settles which file is meant, loads it into the engine, runs the job and collects the pictures it
// left. The job's log lines go to one stream and the stage lines to the other; the closing line
// goes to the log after the stages have ended.
TRenderOutcome RenderProject(const fs::path& project, const fs::path& programDir,
                             std::optional<std::uint32_t> seed, bool safeMode, std::ostream& log,
                             std::ostream& progress, bool useCache, TProgressShow show) {
  std::error_code ec;
  fs::path file = Absolute(project.string());
  // A folder stands for the project.ZB8 inside it, so the tests below deal with a file either way.
  if (fs::is_directory(file, ec)) file /= "project.ZB8";
  if (!fs::is_regular_file(file, ec))
    Fail("No project at " + project.string() + ": give a project folder or its project.ZB8");
  if (!IsProjectFileName(file))
    Fail(project.string() + " is not a project: give a project folder or its project.ZB8");

  // Read ahead of the full load, so that an unsupported version is named as such. Versions 0 to
  // 100 pass.
  const int version = ReadProjectVersion(file);
  if (version < 0 || version > 100)
    Fail("Project format version " + std::to_string(version) + " is not supported: " +
         file.string());

  TRenderEngine engine;
  try {
    if (!LoadProjectFiles(engine.Project, file, engine.RenderCellImgList))
      Fail("No project at " + project.string() + ": give a project folder or its project.ZB8");
  } catch (const TCliError&) {
    // Lets the message thrown in the block above pass without being wrapped again.
    throw;
  } catch (const std::exception& e) {
    // A damaged project is refused before any work, with the one message.
    Fail(e.what());
  }
  engine.Catalogue = TMaskCatalogue(programDir / "masks");
  engine.IndexOptions.SafeMode = safeMode;
  engine.IndexOptions.UseCache = useCache;
  TRandom random;
  if (seed) {
    random.Seed(*seed);
    // The engine keeps a pointer, so random must live until the job is over. Without a seed the
    // engine's own setting stays untouched.
    engine.Random = &random;
  }

  // A stream does not tell its descriptor, so its address is compared with the two that write to
  // standard error, and isatty(2) asks about that descriptor. Another stream, such as a string
  // stream, counts as no terminal.
  const bool terminal = (&progress == &std::cerr || &progress == &std::clog) && isatty(2);
  TStageProgress stages(progress, terminal, show);
  TConsoleEvents events(log, stages);
  const bool ok = RunRenderJob(engine, events);
  // Closes a stage that the job left open, so that the failure text or the closing line begins on
  // a line of its own.
  stages.Finish();
  if (!ok)
    Fail("render failed: " + (events.LastError().empty() ? std::string("unknown error")
                                                         : events.LastError()));
  // The last line: how the job ended, and what it had to leave out.
  const int photos = std::max(engine.LibInfo.PhotoCount, 0);
  const int skipped = engine.LibInfo.SkippedCount();
  // A job may report success although each photo was skipped, and that is turned into a failure
  // here. The test for photos > 0 keeps a count of 0 from matching, as 0 >= 0 holds.
  if (photos > 0 && skipped >= photos)
    Fail("No photo could be drawn: all " + std::to_string(photos) +
         " photos of the project are missing or damaged (see the \"Skipped photo\" lines). "
         "Bring the photos back or choose other libraries, then render again.");
  // With 3 of 120 photos skipped, "; 3 of 120 photos skipped" and its reason are added to the
  // job's own message.
  std::string last = events.Finished();
  if (skipped > 0)
    last += "; " + std::to_string(skipped) + " of " + std::to_string(photos) +
            " photos skipped (missing or damaged, see the \"Skipped photo\" lines)";
  if (!last.empty()) log << last << '\n' << std::flush;
  TRenderOutcome outcome;
  // Taken from the loaded project rather than from the argument, which may have been a folder or a
  // file.
  outcome.ProjectFolder = engine.Project.Projectpath;
  outcome.OutputFiles = OutputFiles(outcome.ProjectFolder);
  return outcome;
}

std::string LibraryTable(const fs::path& programDir) {
  struct TRow {
    std::string Name, Photos, Kind, Folder;
  };
  // The headings are the first row, so they count towards the column widths, and a size of 1 later
  // means that there is no library.
  std::vector<TRow> rows = {{"NAME", "PHOTOS", "KIND", "FOLDER"}};
  for (const std::string& folder : ListAllLibraries(programDir, -1)) {
    const Tlibcfg config = ReadLibraryConfig(fs::path(folder) / "libcfg.cfg");
    rows.push_back({fs::path(folder).filename().string(), std::to_string(config.PhotoCount),
                    config.coltype == kTileLibraryType ? "tile" : "photo", folder});
  }
  if (rows.size() == 1) return {};
  std::size_t nameWidth = 0, photosWidth = 0;
  for (const TRow& r : rows) {
    nameWidth = std::max(nameWidth, r.Name.size());
    photosWidth = std::max(photosWidth, r.Photos.size());
  }
  std::string text;
  // Names are filled up on the right and counts on the left. The kind column is 5 wide for
  // "photo", so "tile" gets 5 - 4 + 2 = 3 spaces. A kind longer than 7 letters would make this
  // unsigned subtraction wrap, so the 5 must grow with it.
  for (const TRow& r : rows)
    text += r.Name + std::string(nameWidth - r.Name.size() + 2, ' ') +
            std::string(photosWidth - r.Photos.size(), ' ') + r.Photos + "  " + r.Kind +
            std::string(5 - r.Kind.size() + 2, ' ') + r.Folder + '\n';
  return text;
}

std::string LibraryJson(const fs::path& programDir) {
  std::string s = "[";
  bool first = true;
  for (const std::string& folder : ListAllLibraries(programDir, -1)) {
    const Tlibcfg config = ReadLibraryConfig(fs::path(folder) / "libcfg.cfg");
    // The comma goes before each entry except the first, so none is left after the last. Name and
    // folder pass through JsonString, while the kind is one of two fixed words.
    s += std::string(first ? "" : ",") + "\n  {\n    \"name\": " +
         JsonString(fs::path(folder).filename().string()) +
         ",\n    \"photos\": " + std::to_string(config.PhotoCount) + ",\n    \"kind\": \"" +
         (config.coltype == kTileLibraryType ? "tile" : "photo") + "\",\n    \"folder\": " + JsonString(folder) +
         "\n  }";
    first = false;
  }
  // Without libraries the result is "[]" and a newline, still a valid JSON list.
  return s + (first ? "]\n" : "\n]\n");
}

TCreateOptions DemoOptions(const fs::path& programDir, const fs::path& outDir) {
  // These options do not come from ParseCommandLine, so CheckCreate never sees them, and values
  // changed here must suit the Beginner mode by themselves. The two library names must be among
  // the listed ones, or CheckedLibraries refuses them.
  TCreateOptions o;
  o.Mode = TCreateMode::Beginner;
  o.MainImage = (programDir / "demo" / "mainimage.jpg").string();
  o.ProjectsDir = outDir.string();
  o.Libraries = {"Demo Colours", "Demo Shapes"};
  o.Paper = "A3";
  o.Ppi = 72;
  o.Cell = TIntPair{32, 24};
  return o;
}

}  // namespace zb::cli
