// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/mode_settings.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace zb {

namespace {

// Turns the choices made in a mode window into the fields of a project and builds the texts those
// windows show. ApplySettings is the main path: it resets the project, enters the main image, lets
// RecomputeSize work out the sizes, and hands over to ApplyModeOptions, whose writes come last and
// therefore win. The two Check functions change nothing and return either a refusal or an empty
// optional. Apart from constant tables and captions no state is held here; results go into the
// objects the caller passes in.
const std::array<TCurvePoints, kPresetCount> kEnhancePresets = {{
    {{{0, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}}},
    {{{6, 190}, {41, 134}, {76, 98}, {135, 66}, {201, 51}}},
    {{{9, 255}, {50, 190}, {101, 141}, {151, 108}, {212, 90}}},
    {{{9, 255}, {63, 199}, {97, 179}, {161, 154}, {210, 137}}},
}};

// Rows are picked by preset number, so their order has to stay in step with the captions in
// AlphaPresetTexts.
const std::array<TCurvePoints, kPresetCount> kAlphaPresets = {{
    {{{0, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}}},
    {{{0, 0}, {20, 8}, {42, 13}, {75, 17}, {150, 19}}},
    {{{9, 0}, {20, 20}, {36, 39}, {51, 50}, {121, 69}}},
    {{{10, 47}, {39, 70}, {62, 101}, {103, 128}, {158, 146}}},
}};

const std::string kRule = "================================";

}  // namespace

// at() throws std::out_of_range for a preset outside 0 to 3; a negative number turns into a huge
// std::size_t and is caught the same way.
const TCurvePoints& EnhancePreset(int preset) { return kEnhancePresets.at(std::size_t(preset)); }
const TCurvePoints& AlphaPreset(int preset) { return kAlphaPresets.at(std::size_t(preset)); }

const std::vector<std::string>& EnhancePresetTexts() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The position of a caption is its preset number.
  static const std::vector<std::string> texts = {"No Enhance", "10% Enhance",
                                                 "25% Enhance (Default) ", "50% Enhance"};
  return texts;
}

const std::vector<std::string>& AlphaPresetTexts() {
  static const std::vector<std::string> texts = {"0", "10%", "25%  (Default)", "50%"};
  return texts;
}

TModeOptions TModeOptions::Defaults(TMosaicMode mode) {
  TModeOptions o;
  // Only Tile departs from the member initialisers: each of the three difference limits starts 10
  // higher, for example 40 instead of 30 for the shape.
  if (mode == TMosaicMode::Tile) {
    o.MaxShapeDiff = 40;
    o.MaxColorDiff = 50;
    o.MaxChannelDiff = 60;
  }
  return o;
}

// Writes only the fields that belong to the mode; the others keep what the project held before,
// which after ApplySettings means the defaults or the results of the size step.
void ApplyModeOptions(TMosaicMode mode, TzbProject07& p, TModeOptions& o) {
  switch (mode) {
    case TMosaicMode::Beginner:
      p.MonochromeCells = o.MonoCells ? 1 : 0;
      p.CropCellImage = o.CropCells ? 1 : 0;
      // Without UseAll the three repeat fields are left alone. LimitRepeat, MaxRepeat and
      // MinRepeat of the options play no part in this mode.
      if (o.UseAll) {
        p.LimitRepeat = 1;
        p.MaxRepeatTimes = 999;
        p.MinRepeatTimes = 1;
      }
      // The clamp comes before the copy so that options and project agree: a border of -3 ends as
      // 0 in both.
      o.Border = std::max(o.Border, 0);
      p.BorderSize = o.Border;
      p.BorderColor = o.BorderColor;
      p.RandomLevel = o.Random;
      // Beginner takes whole curves from the preset tables; a preset number out of range throws
      // here, when the fields above are already written.
      p.EnhancePoints = EnhancePreset(o.Enhance);
      p.AlphaPoints = AlphaPreset(o.Alpha);
      break;
    case TMosaicMode::Intermediate:
      o.Border = std::max(o.Border, 0);
      p.BorderSize = o.Border;
      p.BorderColor = o.BorderColor;
      p.CropCellImage = o.CropCells ? 1 : 0;
      p.MonochromeCells = o.MonoCells ? 1 : 0;
      p.AllowHFlip = o.HFlip ? 1 : 0;
      p.AllowVFlip = o.VFlip ? 1 : 0;
      p.MinRepeatRadius = o.RepeatRadius;
      p.LimitRepeat = o.LimitRepeat ? 1 : 0;
      p.MaxRepeatTimes = o.MaxRepeat;
      p.MinRepeatTimes = o.MinRepeat;
      p.MaxShapeDiff = o.MaxShapeDiff;
      p.MaxAvgColorDiff = o.MaxColorDiff;
      p.MaxSingleColorDiff = o.MaxChannelDiff;
      p.RandomLevel = o.Random;
      // These three values are fixed for Intermediate and Tile; Beginner does not write them.
      p.ColorEnhance = 50;
      p.AlphaMain = 50;
      p.AlphaPen = 255;
      // The curves are copied as the caller filled them in. Defaults leaves them zeroed, and the
      // preset numbers Enhance and Alpha are not read here.
      p.EnhancePoints = o.EnhancePoints;
      p.AlphaPoints = o.AlphaPoints;
      break;
    case TMosaicMode::Tile:
      // Tiles keep their own colours: no border, no flips, flat curves.
      p.CropCellImage = 1;
      p.MonochromeCells = 0;
      p.AllowHFlip = 0;
      p.AllowVFlip = 0;
      p.MinRepeatRadius = o.RepeatRadius;
      p.LimitRepeat = o.LimitRepeat ? 1 : 0;
      p.MaxRepeatTimes = o.MaxRepeat;
      p.MinRepeatTimes = o.MinRepeat;
      p.RandomLevel = o.Random;
      p.ColorEnhance = 50;
      p.AlphaMain = 50;
      p.AlphaPen = 255;
      p.MaxAvgColorDiff = o.MaxColorDiff;
      p.MaxSingleColorDiff = o.MaxChannelDiff;
      p.MaxShapeDiff = o.MaxShapeDiff;
      // Every point gets the same pair, so any curves held in the options are ignored for tiles.
      p.EnhancePoints.fill(TCurvePoint{0, 5});
      p.AlphaPoints.fill(TCurvePoint{0, 5});
      break;
  }
}

void ApplySettings(TMosaicMode mode, TzbProject07& p, TSizeControls& controls,
                   TModeOptions& options, const std::string& mainImage, TSize mainImageSize,
                   const TCellShapeChoice& shape, TBitmap32* preview) {
  // Has to come first, because every later step writes over the defaults.
  p.SetDefaults();
  if (!mainImage.empty()) {
    p.MainimageFilename = mainImage;
    // Must be set before RecomputeSize, which fits the mosaic to the main image, and draws it in
    // the preview, only when this flag is set.
    p.MainImageLoaded = 1;
    p.MonochromeMain = options.MonoMain ? 1 : 0;
  }
  // ApplyModeOptions writes this field again and its value is the one that stays: Tile ends at 0
  // whatever MonoCells holds.
  if (mode != TMosaicMode::Beginner) p.MonochromeCells = options.MonoCells ? 1 : 0;
  // A false result, given when Intermediate or Tile lacks a page size, does not stop the steps
  // below; an exception does, leaving the shape numbers and the mode's options unapplied.
  RecomputeSize(p, controls, mainImageSize, shape.Record, preview);
  // Both numbers are 1-based, so a 0 in either means no shape is chosen and neither index is
  // touched.
  if (shape.Mask >= 1 && shape.Pattern >= 1) {
    p.MaskIndex = shape.Mask;
    p.PatternIndex = shape.Pattern;
  }
  ApplyModeOptions(mode, p, options);
}

std::string SelectedCountText(std::int64_t total) {
  return "Selected Photo Count = " + std::to_string(total);
}
std::string PhotoCountText(std::int64_t count) { return "Photo Count = " + std::to_string(count); }
std::string LibraryCountText(std::int64_t count) {
  return "Photos in highlited library = " + std::to_string(count);
}

std::string MainImageSizeText(TSize size) {
  return std::to_string(size.Width) + " x " + std::to_string(size.Height);
}

std::string MainImageAspectText(TSize size) {
  // Widened to 64 bits before multiplying, since a large height times 100 could overflow an int.
  // The division drops the fraction: 1000 x 667 gives 66.
  const std::int64_t ratio =
      size.Width > 0 ? std::int64_t(size.Height) * 100 / size.Width : 0;
  return std::to_string(ratio) + " / 100";
}

std::vector<std::string> ProjectBrief(TMosaicMode mode, const TBriefInput& in) {
  std::vector<std::string> lines = {
      " New Mosaic Project",
      kRule,
      "  Main Image Source File: " + in.MainImageName,
      "  Mosaic Size: " + in.MosaicSize,
      kRule,
      "  Cell Size: " + in.CellWidth + " x " + in.CellHeight + " pixels",
      "  Cell Pattern: " + in.MaskName + " " + in.PatternName,
      "  Cell Count: " + std::to_string(in.CellCount),
      kRule,
      "Total Selected Image Count " + std::to_string(in.SelectedCount),
      "  Selected Image Libs",
  };
  // With no library checked, the heading is followed directly by the line for the user's own
  // images.
  for (const std::string& name : in.CheckedLibraryNames) lines.push_back("    " + name);
  lines.push_back("  User Customized Images " + std::to_string(in.OwnPhotoCount));
  lines.push_back(" ");
  lines.push_back(" ");
  lines.push_back("================Render Mode================");
  // Each mode adds its own closing lines, which go below the heading shared by all of them.
  switch (mode) {
    case TMosaicMode::Beginner:
      lines.push_back(" You are running Beginner Mode.");
      lines.push_back(" All options using default value");
      lines.push_back(kRule);
      lines.push_back(" If all infomation is correct, you can click <create photo mosaic> button now");
      break;
    case TMosaicMode::Intermediate:
      lines.push_back(" You are running Advanced Mode.");
      lines.push_back(" Using custom options to render your mosaic.");
      lines.push_back(kRule);
      lines.push_back(" If all infomation is correct, you can click <create photo mosaic> button now");
      break;
    case TMosaicMode::Tile:
      lines.push_back(" You are running Tile Mosaic Mode.");
      lines.push_back(" This mode will generate a construction plan for your mosaic project");
      lines.push_back(" And a mosaic image of your project will be outputed too");
      lines.push_back(kRule);
      lines.push_back(" If all infomation is correct, you can click <create mosaic> button now");
      break;
  }
  return lines;
}

std::string ProjectParentFolder(const std::string& text) {
  // Either separator counts, whichever comes last, and it is kept so that a folder name can be
  // appended directly: "/work/new" gives "/work/", and a text ending in a separator comes back
  // whole.
  const std::size_t at = text.find_last_of("/\\");
  if (at == std::string::npos) return std::string();
  return text.substr(0, at + 1);
}

std::optional<TCreateRefusal> CheckCreate(std::int64_t selectedCount,
                                          const std::string& orgMainImage) {
  // The checks run in order and the first failure is the one reported: with neither photos nor a
  // main image, only the photos are mentioned.
  if (selectedCount <= 0) return TCreateRefusal{"You have not load any images for cells", "Caution!"};
  if (orgMainImage.empty())
    return TCreateRefusal{"Please load a main image first", "Caution!"};
  // With an error code the file test does not throw on a file system error; it returns false, so
  // an unreachable path is refused like a missing one. A folder is refused as well.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(orgMainImage, ec))
    return TCreateRefusal{"The main image does not exist: " + orgMainImage, "Caution!"};
  return std::nullopt;
}

std::optional<TCreateRefusal> CheckProjectSettings(const TzbProject07& project) {
  const std::string problem = project.SettingsProblem();
  // An empty problem text means the settings are accepted. Otherwise the text is placed in the
  // middle of a sentence, so it should read as a phrase without a final full stop.
  if (problem.empty()) return std::nullopt;
  return TCreateRefusal{"The project cannot be created with these settings: " + problem +
                            ". Change that setting and create the project again.",
                        "Caution!"};
}

std::vector<std::string> ModeDescription(TMosaicMode mode) {
  switch (mode) {
    case TMosaicMode::Beginner:
      return {"-= Beginner Mode =-",
              "Very easy to use, click a few buttons to get your photomosaic done.",
              "Standard Paper Size and Resolution for your choice",
              "We already set render parameters to most popular values to get fair quality.",
              "However, many advanced fuctions are disabled in this mode"};
    case TMosaicMode::Intermediate:
      return {"-= Intermediate Mode =-",
              "More user defined parameters, you may need more practice to get better output quality",
              "Custom Paper Size and Resolution allowed",
              "Render parameters can be modified as your wish",
              "======================",
              "For more details, read the manual"};
    case TMosaicMode::Tile:
      return {"-= Tile Mosaic Plan=-",
              "Create mosaic from actual tiles, produce a mosaic image",
              "and output a construction plan for the ",
              " ",
              "In this mode, zorbel will not adjust colors of tiles ",
              "all tiles keep will their orginal colors",
              "======================",
              "For more details, visit forum to see the real sample."};
  }
  // A mode value without a case above gets an empty list.
  return {};
}

std::string NotAPictureText(const std::string& file) {
  return file + " is not a picture of a type this program reads (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF).";
}

}  // namespace zb
