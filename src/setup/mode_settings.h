// SPDX-License-Identifier: GPL-3.0-or-later
// What each of the three ways of making a mosaic (Beginner, Intermediate,
// Tile mosaic plan) puts into a new project: the option values a mode
// window starts with, the Beginner window's enhance and alpha presets, and
// "Apply settings", which turns a window's choices into its working project.
// The mode windows and `zorbel-cli create` both go through ApplySettings,
// so the same choices give the same project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "imaging/resample.h"
#include "model/pattern.h"
#include "model/project.h"
#include "setup/size_calculator.h"

namespace zb {

// The mode a project is made in; the size calculator's window variant names it.
using TMosaicMode = TSizeWindow;

// The Beginner window's "Cell Image Color Enhance" and "Main Image Alpha
// Blend" choices, in their order: none, 10 %, 25 % (the default), 50 %.
constexpr int kPresetCount = 4;
constexpr int kDefaultPreset = 2;
const TCurvePoints& EnhancePreset(int preset);
const TCurvePoints& AlphaPreset(int preset);
// The radio button captions of the two groups.
const std::vector<std::string>& EnhancePresetTexts();
const std::vector<std::string>& AlphaPresetTexts();

// Every choice of a mode window that "Apply settings" reads besides the
// size calculator's controls and the cell shape. Which fields a mode reads
// is listed at each; the others are ignored.
struct TModeOptions {
  bool MonoMain = false;   // "Monochrome" of the main image (all modes)
  bool MonoCells = false;  // "Monochrome Cell Image" (Beginner, Intermediate)
  bool CropCells = true;   // "Crop Cell Image" (Beginner, Intermediate)
  bool UseAll = false;     // "Use All Photos" (Beginner)
  int Border = 0;          // "Border Size (Pixels) :" (Beginner, Intermediate); below 0 counts as 0
  TColor BorderColor = 0xFFFFFF;  // the colour dialog's colour, 0x00BBGGRR
  int Random = 20;                // "Randomize Level" (all modes)
  int Enhance = kDefaultPreset;   // Beginner presets
  int Alpha = kDefaultPreset;
  // Render options (Intermediate, Tile).
  bool HFlip = false, VFlip = false;  // Intermediate
  bool LimitRepeat = false;
  int RepeatRadius = 1;
  int MaxRepeat = 20;
  int MinRepeat = 1;
  int MaxShapeDiff = 30;
  int MaxColorDiff = 40;    // RGB average
  int MaxChannelDiff = 50;  // highest channel
  // Intermediate: the program-wide point sets at the moment of applying.
  TCurvePoints EnhancePoints{};
  TCurvePoints AlphaPoints{};

  // The values a mode window shows when it opens (the Intermediate curves
  // are left to the caller: they come from the program-wide point sets).
  static TModeOptions Defaults(TMosaicMode mode);
};

// The chosen cell shape: 1-based mask and pattern numbers (0 when the lists
// are empty) and the pattern record they load.
struct TCellShapeChoice {
  int Mask = 0;
  int Pattern = 0;
  TZBPattern Record;
};

// "Apply settings" of a mode window, in order: SetDefaults; the main image
// (when `mainImage` is not empty: MainimageFilename, MainImageLoaded,
// MonochromeMain); the size recomputation with its cell or tile
// recomputation (`preview` drawn when given); the pattern change (MaskIndex,
// PatternIndex, when a shape is chosen); then the mode's options.
// OrgMainimageFilename is left as "Load Main Image" wrote it. A border size
// below 0 is set to 0 in `options` too, as the spin edit shows it. A custom
// field that holds no number raises TSizeInputError after the defaults and
// the main image are in place, the options not yet applied.
void ApplySettings(TMosaicMode mode, TzbProject07& project, TSizeControls& controls,
                   TModeOptions& options, const std::string& mainImage, TSize mainImageSize,
                   const TCellShapeChoice& shape, TBitmap32* preview = nullptr);

// Only the options part of ApplySettings (what follows the pattern change).
void ApplyModeOptions(TMosaicMode mode, TzbProject07& project, TModeOptions& options);

// ---------------------------------------------------------------- texts

// "Selected Photo Count = 205".
std::string SelectedCountText(std::int64_t total);
// "Photo Count = 200".
std::string PhotoCountText(std::int64_t count);
// "Photos in highlited library = 120".
std::string LibraryCountText(std::int64_t count);
// The main image labels: "1600 x 1200" and (height x 100 div width) " / 100"
// ("75 / 100"); 0 for a picture without width.
std::string MainImageSizeText(TSize size);
std::string MainImageAspectText(TSize size);

// What the project brief of a mode window is made from.
struct TBriefInput {
  std::string MainImageName;  // text of lbmainfilename
  std::string MosaicSize;     // text of lbmosaicsize
  std::string CellWidth;      // ecw / etilewd as shown
  std::string CellHeight;
  std::string MaskName, PatternName;
  std::int64_t CellCount = 0;
  std::int64_t SelectedCount = 0;
  std::vector<std::string> CheckedLibraryNames;  // in list order
  std::int64_t OwnPhotoCount = 0;
};
// The lines of the "Project Brief" memo.
std::vector<std::string> ProjectBrief(TMosaicMode mode, const TBriefInput& input);

// The folder a project directory is made in: the text of the project
// directory field up to and including its last path separator ("/" or
// "\"); empty when there is none.
std::string ProjectParentFolder(const std::string& fieldText);

// Why "Create" must not go on, or nothing when it may: no photos selected
// ("You have not load any images for cells", caption "Caution!"), or no main
// image chosen or the chosen one gone.
struct TCreateRefusal {
  std::string Text;
  std::string Caption;
};
std::optional<TCreateRefusal> CheckCreate(std::int64_t selectedCount,
                                          const std::string& orgMainImage);
// The settings of a project about to be created, checked by the rule the
// loader applies to project.ZB8 (TzbProject07::SettingsProblem), so a project
// that is made always opens again: a mosaic side of 0 or below (an empty or
// negative custom size) or cells larger than the mosaic are refused before
// anything is written. The mode windows and `zorbel-cli create` both ask it.
std::optional<TCreateRefusal> CheckProjectSettings(const TzbProject07& project);

// The lines the mode chooser shows for the mode under the mouse.
std::vector<std::string> ModeDescription(TMosaicMode mode);

// The messages for a main image that is neither BMP nor JPEG by content.
std::string NotAPictureText(const std::string& file);

}  // namespace zb
