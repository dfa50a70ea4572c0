// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>

#include "imaging/image_files.h"
#include "library/catalogue.h"
#include "foundation/ini_file.h"
#include "model/project_files.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Checks how a project is stored on disk and read back: settings in project.ZB8, names and paths
// in project.ini, photo paths in imglist.lst and placed cells in project.LYS. Most tests save a
// project into a temporary folder, read or alter the raw bytes at fixed offsets, then load the
// result into a fresh project and compare. Settings come first when a project is reopened, because
// the layers are rebuilt from its stage, sizes and pattern before the stored cells are accepted.
// Damaged input must raise an error that names the file, and must not leave half-loaded settings
// or placed cells behind. The last tests create whole projects in a folder and check that a
// refused creation leaves both disk and memory as they were.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so a
// load on the next line sees all the bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads an unsigned little-endian number of up to four bytes, whatever the machine's own byte
// order: 00 04 00 00 gives 1024. An offset past the end throws from at() instead of reading stray
// memory.
std::uint32_t LE(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i)
    v |= std::uint32_t(std::uint8_t(bytes.at(offset + i))) << (8 * i);
  return v;
}

// Overwrites four bytes in every case. Used on a one-byte setting it would also change the three
// bytes after it, so the tests patch only four-byte fields with it.
void PutLE(std::string& bytes, std::size_t offset, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = char(v >> (8 * i));
}

// Every setting of project.ZB8 with its offset and size in the file.
struct Field {
  std::string name;
  std::size_t offset, size;
  // Both directions go through an unsigned 32-bit value, so fields of different types fit in one
  // table. A negative setting compares by its bit pattern: -1 appears as 0xFFFFFFFF.
  std::function<void(TzbProject07&, std::uint32_t)> set;
  std::function<std::uint32_t(const TzbProject07&)> get;
};

// Builds one table row from a member expression, which may be a path such as EnhancePoints[0].x.
// The cast to the member's own type narrows the value for one-byte fields, and the spelled-out
// expression becomes the name shown when a check fails.
#define ZB_FIELD(offset, size, member)                                                       \
  Field {                                                                                    \
    #member, offset, size,                                                                   \
        [](TzbProject07& p, std::uint32_t v) { p.member = decltype(p.member)(v); },          \
        [](const TzbProject07& p) { return std::uint32_t(p.member); }                        \
  }

// The expected layout is written out by hand and does not come from the saving code, so a field
// that moves in both save and load is still noticed. Together with kReserved the rows cover bytes
// 32 to 327 without gap or overlap; a new field must be added here and taken out of kReserved.
std::vector<Field> Zb8Fields() {
  std::vector<Field> f = {
      ZB_FIELD(32, 4, ProjectStage),        ZB_FIELD(36, 4, MosaicWidth),
      ZB_FIELD(40, 4, MosaicHeight),        ZB_FIELD(44, 4, CellWidth),
      ZB_FIELD(48, 4, CellHeight),          ZB_FIELD(52, 4, Ppi),
      ZB_FIELD(56, 4, PageWidth),           ZB_FIELD(60, 4, PageHeight),
      ZB_FIELD(68, 4, BorderSize),          ZB_FIELD(72, 4, BorderColor),
      ZB_FIELD(76, 4, BackgroundColor),     ZB_FIELD(80, 1, MainImageBackground),
      ZB_FIELD(84, 1, MainImageLoaded),     ZB_FIELD(85, 1, CropMainImage),
      ZB_FIELD(86, 1, MonochromeMain),      ZB_FIELD(88, 1, UseAllPhotos),
      ZB_FIELD(89, 1, CropCellImage),       ZB_FIELD(90, 1, MonochromeCells),
      ZB_FIELD(91, 1, AllowHFlip),          ZB_FIELD(92, 1, AllowVFlip),
      ZB_FIELD(96, 4, MinRepeatRadius),     ZB_FIELD(100, 1, LimitRepeat),
      ZB_FIELD(104, 4, MinRepeatTimes),     ZB_FIELD(108, 4, MaxRepeatTimes),
      ZB_FIELD(196, 4, MaskIndex),          ZB_FIELD(200, 4, PatternIndex),
      ZB_FIELD(204, 4, ColorEnhance),       ZB_FIELD(208, 4, RandomLevel),
      ZB_FIELD(216, 4, AlphaMain),          ZB_FIELD(220, 4, AlphaPen),
      ZB_FIELD(224, 1, StretchFilter),      ZB_FIELD(308, 4, MaxAvgColorDiff),
      ZB_FIELD(312, 4, MaxSingleColorDiff), ZB_FIELD(316, 4, MaxShapeDiff),
      ZB_FIELD(320, 4, JpegQuality),        ZB_FIELD(324, 1, JpegProgressive),
      // The curve points start at the odd offsets 225 and 265.
      ZB_FIELD(225, 4, EnhancePoints[0].x), ZB_FIELD(229, 4, EnhancePoints[0].y),
      ZB_FIELD(233, 4, EnhancePoints[1].x), ZB_FIELD(237, 4, EnhancePoints[1].y),
      ZB_FIELD(241, 4, EnhancePoints[2].x), ZB_FIELD(245, 4, EnhancePoints[2].y),
      ZB_FIELD(249, 4, EnhancePoints[3].x), ZB_FIELD(253, 4, EnhancePoints[3].y),
      ZB_FIELD(257, 4, EnhancePoints[4].x), ZB_FIELD(261, 4, EnhancePoints[4].y),
      ZB_FIELD(265, 4, AlphaPoints[0].x),   ZB_FIELD(269, 4, AlphaPoints[0].y),
      ZB_FIELD(273, 4, AlphaPoints[1].x),   ZB_FIELD(277, 4, AlphaPoints[1].y),
      ZB_FIELD(281, 4, AlphaPoints[2].x),   ZB_FIELD(285, 4, AlphaPoints[2].y),
      ZB_FIELD(289, 4, AlphaPoints[3].x),   ZB_FIELD(293, 4, AlphaPoints[3].y),
      ZB_FIELD(297, 4, AlphaPoints[4].x),   ZB_FIELD(301, 4, AlphaPoints[4].y),
  };
  return f;
}

// A value for field i that differs from every other field's and from the
// defaults in every byte.
std::uint32_t DistinctValue(std::size_t i, std::size_t size) {
  // Adding i to each of the four bytes never carries: for the last of the 56 fields the top byte
  // is 0x81 + 55 = 0xB8. The top bit is set, so signed four-byte members become negative and the
  // sign is tested as well.
  return size == 1 ? std::uint32_t(0x40 + i) : std::uint32_t(0x81624304u + i * 0x01010101u);
}

// Gives every stored field a recognisable value, so that two swapped fields or a wrong offset
// cannot pass unnoticed.
TzbProject07 DistinctProject(const fs::path& dir) {
  TzbProject07 p;
  p.Projectpath = dir.string();
  const std::vector<Field> fields = Zb8Fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i].set(p, DistinctValue(i, fields[i].size));
  // Stage, sizes, pages, border, repeat values, colour enhance, mask and
  // pattern are checked on loading: distinct, but sound.
  p.ProjectStage = 2;
  p.MosaicWidth = 3001;
  p.MosaicHeight = 2003;
  p.CellWidth = 41;
  p.CellHeight = 37;
  p.BorderSize = 13;
  p.MinRepeatRadius = 59;
  p.ColorEnhance = 83;
  p.PageWidth = 1511;
  p.PageHeight = 1009;
  p.MaxRepeatTimes = 677;
  p.MaskIndex = 919;
  p.PatternIndex = 947;
  return p;
}

// Offset and length of each stretch between the known fields. A fresh project writes zeros here,
// while a loaded one must keep what it read.
const std::pair<std::size_t, std::size_t> kReserved[] = {
    {64, 4}, {81, 3}, {87, 1}, {93, 3}, {101, 3}, {112, 28}, {140, 56}, {212, 4}, {305, 3}, {325, 3}};

TEST(ProjectFiles, FreshZb8IsTheFixedLayout) {
  TempDir dir;
  TzbProject07 p;
  p.Projectpath = dir.path().string();
  SaveProjectFiles(p);
  const std::string b = ReadBytes(dir / "project.ZB8");
  ASSERT_EQ(b.size(), 328u);
  // The file opens with eight section lengths of four bytes each, the first section being empty.
  // The 32 header bytes plus 52 + 4 + 52 + 56 + 8 + 116 + 8 make the 328 bytes of the file.
  const std::uint32_t lengths[] = {0, 52, 4, 52, 56, 8, 116, 8};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(LE(b, 4 * k, 4), lengths[k]) << k;
  // The defaults and the fixed settings land where they belong.
  EXPECT_EQ(LE(b, 36, 4), 1024u);
  EXPECT_EQ(LE(b, 72, 4), 0xFFFFFFu);
  EXPECT_EQ(LE(b, 76, 4), 0u);
  EXPECT_EQ(LE(b, 80, 1), 1u);
  EXPECT_EQ(LE(b, 89, 1), 1u);
  EXPECT_EQ(LE(b, 224, 1), 4u);
  EXPECT_EQ(LE(b, 225, 4), 10u);
  EXPECT_EQ(LE(b, 229, 4), 255u);
  // Each curve point takes eight bytes, so the x of the fifth alpha point lies 4 x 8 = 32 bytes
  // after the first.
  EXPECT_EQ(LE(b, 265 + 32, 4), 120u);
  EXPECT_EQ(LE(b, 316, 4), 40u);
  for (const auto& [offset, size] : kReserved)
    for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(b[offset + i], 0) << offset + i;

  const IniFile ini(dir / "project.ini");
  EXPECT_EQ(ini.ReadInteger("renderpara", "ver", 0), 10);
  EXPECT_EQ(ini.ReadString("pathpara", "Projectpath", ""), dir.path().string());
}

TEST(ProjectFiles, EveryFieldAtItsOffsetAndBack) {
  TempDir dir;
  const TzbProject07 p = DistinctProject(dir.path());
  SaveProjectFiles(p);
  const std::string b = ReadBytes(dir / "project.ZB8");
  ASSERT_EQ(b.size(), 328u);
  const std::vector<Field> fields = Zb8Fields();
  // The first pass compares the bytes with the project and the second compares the reloaded
  // project. Without the first, a save and a load that shared the same wrong offset would still
  // agree.
  for (const Field& f : fields) EXPECT_EQ(LE(b, f.offset, f.size), f.get(p)) << f.name;

  TzbProject07 q;
  std::vector<std::string> list{"kept"};
  ASSERT_TRUE(LoadProjectFiles(q, dir / "project.ZB8", list));
  for (const Field& f : fields) EXPECT_EQ(f.get(q), f.get(p)) << f.name;
  EXPECT_EQ(list, std::vector<std::string>{"kept"});  // no imglist.lst: the list stays
}

TEST(ProjectFiles, LoadThenSaveKeepsEveryByte) {
  TempDir dir;
  // Odd values everywhere, reserved and padding bytes included.
  std::string b(328, '\0');
  // The pattern runs from 1 to 251, so no byte is zero and a dropped byte cannot pass for a
  // cleared one. Flags get odd values too: byte 84 becomes 90, and must be written back as 90 and
  // not as 1.
  for (std::size_t i = 32; i < b.size(); ++i) b[i] = char((i * 7 + 3) % 251 + 1);
  const std::uint32_t lengths[] = {0, 52, 4, 52, 56, 8, 116, 8};
  // The real lengths go in after the filling, since the loader finds every section through them.
  for (std::size_t k = 0; k < 8; ++k) PutLE(b, 4 * k, lengths[k]);
  // Stage, sizes, pages, border, repeat values, colour enhance, mask and
  // pattern within what a project can have.
  const std::uint32_t sane[][2] = {{32, 2},  {36, 3000}, {40, 2000}, {44, 40},  {48, 30},
                                   {56, 1500}, {60, 999}, {68, 7},  {96, 3},   {108, 11},
                                   {196, 2},  {200, 3},   {204, 45}};
  // Only the range-checked fields are overwritten; the bytes around them keep the filler.
  for (const auto& [offset, value] : sane) PutLE(b, offset, value);
  WriteBytes(dir / "project.ZB8", b);

  TzbProject07 p;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(p, dir / "project.ZB8", list));
  EXPECT_EQ(std::uint32_t(p.MosaicWidth), LE(b, 36, 4));
  EXPECT_EQ(p.ReservedBytes[0], std::uint8_t(b[64]));
  // The project had no path of its own. Loading set it to the folder of the file, so the save goes
  // back over the same file.
  SaveProjectFiles(p);
  EXPECT_EQ(ReadBytes(dir / "project.ZB8"), b);
}

// Sections are read with the lengths the header gives: a longer section's
// extra bytes are skipped and the fields after it still found; a shorter one
// leaves the fields past its end as they were.
TEST(ProjectFiles, SectionsOfOtherLengths) {
  TempDir dir;
  const TzbProject07 p = DistinctProject(dir.path());
  SaveProjectFiles(p);
  const std::string saved = ReadBytes(dir / "project.ZB8");
  const std::vector<Field> fields = Zb8Fields();

  // Section 4 (bytes 88..139) with 8 more bytes, as a later version might write it.
  std::string longer = saved;
  // Byte 140 is where section 5 starts, so the eight bytes become the tail of section 4 and every
  // later section moves by eight. The length entry of section 4, at 3 x 4 = 12, has to grow along
  // with it, or the file size would no longer match the header.
  longer.insert(140, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  PutLE(longer, 12, 52 + 8);
  WriteBytes(dir / "project.ZB8", longer);
  TzbProject07 q;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(q, dir / "project.ZB8", list));
  for (const Field& f : fields) EXPECT_EQ(f.get(q), f.get(p)) << f.name;
  // The extra bytes are dropped on loading and must not leak into the reserved bytes that the next
  // save writes.
  EXPECT_EQ(q.ReservedBytes, p.ReservedBytes);

  // Section 7 (bytes 204..319) without its last 12 bytes: the three colour
  // and shape limits keep the loaded project's values; section 8 still follows.
  std::string shorter = saved;
  // Bytes 308 to 319 hold the three limits. With them gone, section 7 is 104 bytes long and
  // section 8 starts at 308, which the loader can only know from the header.
  shorter.erase(308, 12);
  PutLE(shorter, 24, 116 - 12);
  WriteBytes(dir / "project.ZB8", shorter);
  TzbProject07 r;
  // Values that match neither the defaults nor the saved file, so keeping them is told apart from
  // resetting or reading them.
  r.MaxAvgColorDiff = 11;
  r.MaxSingleColorDiff = 22;
  r.MaxShapeDiff = 33;
  ASSERT_TRUE(LoadProjectFiles(r, dir / "project.ZB8", list));
  for (const Field& f : fields) {
    if (f.offset >= 308 && f.offset < 320) continue;
    EXPECT_EQ(f.get(r), f.get(p)) << f.name;
  }
  EXPECT_EQ(r.MaxAvgColorDiff, 11);
  EXPECT_EQ(r.MaxSingleColorDiff, 22);
  EXPECT_EQ(r.MaxShapeDiff, 33);

  // Section 2 cut after the stage: the sizes of the project at hand are
  // used and checked.
  std::string stageOnly = saved;
  // Section 2 runs from 32 to 83. Removing 48 bytes from 36 on leaves just the four bytes of the
  // stage.
  stageOnly.erase(36, 48);
  PutLE(stageOnly, 4, 4);
  WriteBytes(dir / "project.ZB8", stageOnly);
  TzbProject07 t;
  t.MosaicWidth = 700;
  t.CellWidth = 10;
  ASSERT_TRUE(LoadProjectFiles(t, dir / "project.ZB8", list));
  EXPECT_EQ(t.ProjectStage, p.ProjectStage);
  EXPECT_EQ(t.MosaicWidth, 700);
  EXPECT_EQ(t.MaskIndex, p.MaskIndex);
  TzbProject07 u;
  // The file holds no cell width, so the checks have to run on the merged result: 5000 is the
  // project's own value, and it does not fit the default width of 1024.
  u.CellWidth = 5000;  // wider than the default mosaic
  EXPECT_THROW(LoadProjectFiles(u, dir / "project.ZB8", list), std::runtime_error);
}

// A damaged project.ZB8 is refused with a message naming the file and what
// is wrong, and the project is left as it was.
TEST(ProjectFiles, DamagedSettingsAreRefused) {
  TempDir dir;
  const TzbProject07 full = DistinctProject(dir.path());
  SaveProjectFiles(full);
  const std::string saved = ReadBytes(dir / "project.ZB8");
  // Returns a copy of the good file with one four-byte number replaced, so each case has a single
  // fault and its message can be predicted.
  const auto with = [&saved](std::size_t offset, std::uint32_t value) {
    std::string b = saved;
    PutLE(b, offset, value);
    return b;
  };
  // The file size is compared with the header's own sum: declaring section 2 as 44 instead of 52
  // makes 328 - 8 = 320 expected bytes. Values are read as signed, so 0xFFFFFFFB is reported as
  // -5. In the huge mosaic each side is allowed, but 30000 x 30000 = 900 million pixels is not.
  const struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // part of the message after the file name
  } cases[] = {
      {"empty (killed while written)", "", "holds 0 bytes instead of 328"},
      {"cut short", saved.substr(0, 98), "holds 98 bytes instead of 328"},
      {"longer", saved + "xx", "holds 330 bytes instead of 328"},
      {"cut short of its header", saved.substr(0, 20), "holds 20 bytes instead of 328"},
      {"section shorter than declared", with(4, 44), "holds 328 bytes instead of 320"},
      {"section longer than declared", with(12, 60), "holds 328 bytes instead of 336"},
      {"negative section length", with(8, 0xFFFFFFFFu), "section 3 has the length -1"},
      {"absurd section length", with(20, 70000), "section 6 has the length 70000"},
      {"huge section length", with(24, 0x7FFFFFFF), "section 7 has the length 2147483647"},
      {"stage 3", with(32, 3), "ProjectStage 3 is outside 0..2"},
      {"stage 3407872", with(32, 3407872), "ProjectStage 3407872 is outside 0..2"},
      {"no width", with(36, 0), "MosaicWidth 0 is outside 1..30000"},
      {"huge width", with(36, 0x7FFFFFFF), "MosaicWidth 2147483647 is outside 1..30000"},
      {"negative height", with(40, 0xFFFFFFFBu), "MosaicHeight -5 is outside 1..30000"},
      {"huge mosaic", [&] {
         std::string b = with(36, 30000);
         PutLE(b, 40, 30000);
         return b;
       }(), "is larger than 268435456 pixels"},
      {"no cell width", with(44, 0), "CellWidth 0 is outside 1.."},
      {"cell wider than the mosaic", with(44, 100000), "CellWidth 100000 is outside 1.."},
      {"cell taller than the mosaic", with(48, 5000), "CellHeight 5000 is outside 1.."},
      {"negative border", with(68, 0xFFFFFFFFu), "BorderSize -1 is outside 0..20"},
      {"wide border", with(68, 21), "BorderSize 21 is outside 0..20"},
      {"huge repeat radius", with(96, 0x7FFFFFFF), "MinRepeatRadius 2147483647 is outside 0..100"},
      {"negative repeat radius", with(96, 0xFFFFFFFFu), "MinRepeatRadius -1 is outside 0..100"},
      {"huge colour enhance", with(204, 1951596584), "ColorEnhance 1951596584 is outside 0..100"},
      // At the edges: one past what is allowed. The cell height is measured
      // against the height (2003), not the width (3001).
      {"cell one taller than the mosaic", with(48, 2004), "CellHeight 2004 is outside 1..2003"},
      {"cell one wider than the mosaic", with(44, 3002), "CellWidth 3002 is outside 1..3001"},
      {"colour enhance 101", with(204, 101), "ColorEnhance 101 is outside 0..100"},
      {"repeat radius 101", with(96, 101), "MinRepeatRadius 101 is outside 0..100"},
      {"no mask", with(196, 0), "MaskIndex 0 is outside 1..1000"},
      {"pattern 1001", with(200, 1001), "PatternIndex 1001 is outside 1..1000"},
      {"repeat limit 0", with(108, 0), "MaxRepeatTimes 0 with LimitRepeat leaves no photo to place"},
      {"pages of a pixel", with(56, 1), "PageWidth 1 is outside 64..30000"},
      {"pages one pixel low", with(60, 63), "PageHeight 63 is outside 64..30000"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "project.ZB8", c.bytes);
    TzbProject07 p;
    std::vector<std::string> list{"kept"};
    try {
      LoadProjectFiles(p, dir / "project.ZB8", list);
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const std::runtime_error& e) {
      const std::string m = e.what();
      // rfind with position 0 can match only at the start, so this asks whether the message begins
      // with the file name.
      EXPECT_EQ(m.rfind("Damaged project file " + (dir / "project.ZB8").string() + ": ", 0), 0u)
          << c.what << ": " << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
    // The load has to check everything before it changes the caller's project or list; a field
    // assigned early would show up here.
    EXPECT_EQ(p.Projectpath, "") << c.what;
    EXPECT_EQ(p.MosaicWidth, TzbProject07().MosaicWidth) << c.what;
    EXPECT_EQ(list, std::vector<std::string>{"kept"}) << c.what;
  }
  // The file as saved still loads; so do the values at the edges.
  TzbProject07 p;
  std::vector<std::string> list;
  // The counterparts of the refused edge cases: each value is the last one allowed, such as a cell
  // height of 2003 in a mosaic 2003 high.
  for (const std::string& edge : {with(48, 2003), with(44, 3001), with(204, 100), with(96, 100),
                                  with(56, 64), with(196, 1000), with(108, 1)}) {
    WriteBytes(dir / "project.ZB8", edge);
    EXPECT_TRUE(LoadProjectFiles(p, dir / "project.ZB8", list));
  }
  // A missing one is no project.
  WriteBytes(dir / "project.ZB8", saved);
  EXPECT_TRUE(LoadProjectFiles(p, dir / "project.ZB8", list));
  // A missing file is reported by the return value, unlike a damaged one, which throws.
  EXPECT_FALSE(LoadProjectFiles(p, dir / "missing.ZB8", list));
}

TEST(ProjectFiles, MovedProjectFollowsItsFolder) {
  TempDir dir;
  fs::create_directories(dir / "old/beach-1");
  TzbProject07 p;
  p.Projectpath = (dir / "old/beach-1").string();
  p.Projectname = "beach-1";
  p.MainimageFilename = (dir / "old/beach-1/mainimage.JPG").string();
  p.OrgMainimageFilename = "/photos/beach.JPG";
  p.MosaicWidth = 3000;
  SaveProjectFiles(p);
  // Photos are referred to by line number, so the empty middle line has to stay as an entry, or
  // /c.bmp would become photo 1 instead of 2. The final line end adds no fourth entry.
  dir.Write("old/beach-1/imglist.lst", "/a.jpg\r\n\r\n/c.bmp\r\n");
  fs::create_directories(dir / "new");
  fs::rename(dir / "old/beach-1", dir / "new/moved");
  const fs::path moved = dir / "new/moved";

  TzbProject07 q;
  std::vector<std::string> list{"old"};
  ASSERT_TRUE(LoadProjectFiles(q, moved / "project.ZB8", list));
  // The folder the file was opened from wins over the path in project.ini. For the main image only
  // the extension is still taken from the old name; the original photo lies outside the project,
  // so its path is left unchanged.
  EXPECT_EQ(fs::path(q.Projectpath), moved);
  EXPECT_EQ(fs::path(q.MainimageFilename), moved / "mainimage.JPG");
  EXPECT_EQ(q.Projectname, "beach-1");
  EXPECT_EQ(q.OrgMainimageFilename, "/photos/beach.JPG");
  EXPECT_EQ(q.MosaicWidth, 3000);
  // Line i is photo i, empty lines included.
  EXPECT_EQ(list, (std::vector<std::string>{"/a.jpg", "", "/c.bmp"}));

  // project.ini keeps the old place until the next save.
  EXPECT_EQ(IniFile(moved / "project.ini").ReadString("pathpara", "Projectpath", ""),
            p.Projectpath);
  SaveProjectFiles(q);
  EXPECT_EQ(IniFile(moved / "project.ini").ReadString("pathpara", "Projectpath", ""),
            q.Projectpath);

  // Without project.ini the names read "N/A" and the paths still follow.
  fs::remove(moved / "project.ini");
  TzbProject07 r;
  ASSERT_TRUE(LoadProjectFiles(r, moved / "project.ZB8", list));
  EXPECT_EQ(r.Projectname, "N/A");
  EXPECT_EQ(r.OrgMainimageFilename, "N/A");
  EXPECT_EQ(fs::path(r.Projectpath), moved);
  // With no stored name there is no extension to carry over, so the path ends in plain mainimage.
  EXPECT_EQ(fs::path(r.MainimageFilename), moved / "mainimage");
}

TEST(ProjectFiles, IniRewriteKeepsForeignEntries) {
  TempDir dir;
  // Holds an unknown section, unknown keys inside the known sections, and old values for two of
  // the project's own keys. Saving has to merge: the own keys are replaced and everything else
  // stays.
  dir.Write("project.ini",
            "[extra]\r\nfoo=bar\r\n[pathpara]\r\nCustom=1\r\nProjectpath=/elsewhere\r\n"
            "[renderpara]\r\nver=3\r\nother=7\r\n");
  TzbProject07 p;
  p.Projectpath = dir.path().string();
  p.Projectname = "name";
  SaveProjectFiles(p);
  const IniFile ini(dir / "project.ini");
  EXPECT_EQ(ini.ReadString("extra", "foo", ""), "bar");
  EXPECT_EQ(ini.ReadString("pathpara", "Custom", ""), "1");
  EXPECT_EQ(ini.ReadString("renderpara", "other", ""), "7");
  EXPECT_EQ(ini.ReadInteger("renderpara", "ver", 0), 10);
  EXPECT_EQ(ini.ReadString("pathpara", "Projectpath", ""), dir.path().string());
  EXPECT_EQ(ini.ReadString("pathpara", "Projectname", ""), "name");
  EXPECT_TRUE(ini.ValueExists("pathpara", "MainimageFilename"));
  EXPECT_TRUE(ini.ValueExists("pathpara", "OrgMainimageFilename"));
}

TEST(ProjectFiles, SaveRefusesAnUnwritableFolder) {
  TempDir dir;
  TzbProject07 p;
  p.Projectpath = (dir / "missing").string();
  try {
    SaveProjectFiles(p);
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    // The error names project.ini, and the folder is not created on the way.
    EXPECT_NE(std::string(e.what()).find((dir / "missing" / "project.ini").string()),
              std::string::npos)
        << e.what();
  }
  // An empty path is refused as well, so nothing lands in the current directory by accident.
  p.Projectpath.clear();
  EXPECT_THROW(SaveProjectFiles(p), std::runtime_error);
}

TEST(ProjectFiles, ReadProjectVersion) {
  // The version comes from project.ini beside the given file, but only if that file exists; here
  // it is empty, so its contents play no part. Section and key match in any letter case, a missing
  // entry gives 0, and an unusual number such as 101 is returned as it stands.
  struct Case {
    const char* ini;  // nullptr: no project.ini
    bool zb8;
    int version;
  } cases[] = {
      {"[renderpara]\nver=10\n", false, 0},  // the given file does not exist
      {nullptr, true, 0},
      {"[renderpara]\nother=1\n", true, 0},
      {"[RenderPara]\nVER=10\n", true, 10},
      {"[renderpara]\nver=101\n", true, 101},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, so that files of an earlier case cannot answer for a missing one.
    TempDir dir;
    if (c.ini) dir.Write("project.ini", c.ini);
    if (c.zb8) dir.Write("project.ZB8", "");
    EXPECT_EQ(ReadProjectVersion(dir / "project.ZB8"), c.version) << (c.ini ? c.ini : "none");
  }
}

TEST(ProjectFiles, DocumentsFolderAndProjectsRoot) {
  TempDir dir;
  const std::string home = (dir / "home").string();
  dir.Write("home/.config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  dir.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  // The rows follow the order of precedence: the environment variable itself, then user-dirs.dirs
  // in XDG_CONFIG_HOME or else in .config under HOME, and last Documents under HOME. $HOME inside
  // the file is replaced, giving home/Dokumente in the second row.
  struct Case {
    std::map<std::string, std::string> env;
    fs::path documents;
  } cases[] = {
      {{{"XDG_DOCUMENTS_DIR", "/data/mine"}, {"HOME", home}}, "/data/mine"},
      {{{"HOME", home}}, dir / "home/Dokumente"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", (dir / "cfg").string()}}, "/srv/docs"},
      {{{"HOME", (dir / "bare").string()}}, dir / "bare/Documents"},
  };
  for (const Case& c : cases) {
    // Stands in for the process environment, so the result does not depend on the machine. An
    // unset variable reads as an empty string.
    const auto env = [&c](const char* name) {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(DocumentsFolder(env), c.documents);
  }

  // Neither the bare folder nor its Documents exists yet, so the missing parents have to be
  // created too.
  const fs::path root = ProjectsRoot(dir / "bare/Documents");
  EXPECT_EQ(root, dir / "bare/Documents/DeroreDerivuz");
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(ProjectsRoot(dir / "bare/Documents"), root);  // already there
  // A plain file where a folder is needed cannot be worked around and must be an error.
  dir.Write("blocked", "a file");
  EXPECT_THROW(ProjectsRoot(dir / "blocked"), std::runtime_error);
}

// Two layers: 21 x 21 and 42 x 42 cells on the default 1024 x 1024 canvas.
const char* kTwoLayerMasks =
    "[brief]\nmaskcount=1\n[mask1]\nmaskname=Square\npatterncount=1\n"
    "[mask1,pat1]\npatternname=Two\nlayercount=2\n"
    "[mask1,pat1,layer2]\nHorzFactor=0.5\nVertFactor=0.5\n";

// Provides a project whose two layers are built and filled with recognisable cells, along with the
// catalogue that a load needs to build the same grid again.
class LayerFiles : public ::testing::Test {
 protected:
  // The comma expression writes the definition file before the catalogue is constructed from its
  // folder. Layer 1 has no section of its own and so gets the full-size grid, while layer 2 gets
  // half the pitch.
  LayerFiles() : catalogue_((dir_.Write("masks/patterndefine.ini", kTwoLayerMasks), dir_ / "masks")) {
    saved_.Projectpath = dir_.path().string();
    saved_.ProjectStage = 1;
    saved_.Pattern = catalogue_.LoadPattern(1, 1);
    TBitmap32 main = Main();
    // The build sets the cells' rectangles, which a load later checks against the grid; the loop
    // after it fills only the contents.
    saved_.BuildLayers(main, NoProgress());
    for (int k = 1; k <= 2; ++k) {
      int i = 0;
      for (TLayerCell& c : saved_.Layer(k).Cells) {
        // The layer number is part of the index, so record 7 of layer 2 holds 20007 and cannot be
        // mistaken for record 7 of layer 1, which holds 10007.
        c.PhotoIndex = k * 10000 + i;
        c.ColorOffsetR = -i;
        c.FlipH = std::uint8_t(i % 2);
        c.Placed = 1;
        c.MainAlpha = 3 * i;
        // Reserved bytes must survive a round trip too. The value wraps at 256, so cell 300 stores
        // 44.
        c.Reserved472[103] = std::uint8_t(i);
        ++i;
      }
    }
  }

  // Large enough for 2205 cells, so the build does not enlarge it.
  static TBitmap32 Main() { return TBitmap32(400, 400, Color32(90, 120, 150)); }

  // A project as a reopened one is: stage and shape, no layers yet.
  TzbProject07 Reopened() const {
    TzbProject07 p;
    p.Projectpath = saved_.Projectpath;
    p.ProjectStage = saved_.ProjectStage;
    return p;
  }

  // Compares the records of the half-open range from..to byte by byte, padding and reserved bytes
  // included. Both layers must hold at least that many cells. An empty range returns early,
  // because data() of an empty vector may be null and must not reach memcmp.
  static bool SameCells(const TZBLayer& a, const TZBLayer& b, std::size_t from, std::size_t to) {
    if (to == from) return true;
    return std::memcmp(a.Cells.data() + from, b.Cells.data() + from,
                       (to - from) * sizeof(TLayerCell)) == 0;
  }

  // Must stay declared ahead of catalogue_: members are initialised in declaration order, and the
  // catalogue's initialiser writes into this folder.
  TempDir dir_;
  TMaskCatalogue catalogue_;
  TzbProject07 saved_;
};

TEST_F(LayerFiles, WritesTheLengthTableAndReadsTheCellsBack) {
  ASSERT_EQ(saved_.Layer(1).CellCount, 441);
  ASSERT_EQ(saved_.Layer(2).CellCount, 1764);
  SaveLayers(saved_);
  const std::string b = ReadBytes(dir_ / "project.LYS");
  // Seven lengths of four bytes make the 28-byte table. The 441 + 1764 = 2205 records of 576 bytes
  // follow without gaps, 1270108 bytes in all.
  ASSERT_EQ(b.size(), 28u + (441u + 1764u) * 576u);
  const std::uint32_t lengths[] = {441 * 576, 1764 * 576, 0, 0, 0, 0, 0};
  for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(LE(b, 4 * k, 4), lengths[k]) << k;
  // Records follow layer by layer, each stored as it is.
  EXPECT_EQ(LE(b, 28 + 5 * 576 + 364, 4), 10005u);
  EXPECT_EQ(LE(b, 28 + (441 + 7) * 576 + 364, 4), 20007u);
  EXPECT_EQ(LE(b, 28 + (441 + 7) * 576 + 430, 1), 1u);

  TzbProject07 p = Reopened();
  TBitmap32 main = Main();
  ASSERT_TRUE(LoadLayers(p, catalogue_, main, NoProgress()));
  EXPECT_EQ(p.Pattern.LayerCount, 2);
  // All seven layers are compared, so the unused ones must come back empty.
  for (int k = 1; k <= 7; ++k) {
    ASSERT_EQ(p.Layer(k).Cells.size(), saved_.Layer(k).Cells.size()) << k;
    EXPECT_TRUE(SameCells(p.Layer(k), saved_.Layer(k), 0, p.Layer(k).Cells.size())) << k;
  }
}

// A project.LYS that does not describe the project's cells exactly is
// refused, naming the file, before any of its records is used.
TEST_F(LayerFiles, DamagedLayoutsAreRefused) {
  SaveLayers(saved_);
  const std::string full = ReadBytes(dir_ / "project.LYS");
  const auto with = [&full](std::size_t offset, std::uint32_t value) {
    std::string b = full;
    PutLE(b, offset, value);
    return b;
  };
  const std::size_t cell5 = 28 + 5 * 576;  // record 5 of layer 1
  // Layer 1 declared one cell shorter and layer 2 one longer: the size fits.
  std::string shifted = with(0, 440 * 576);
  PutLE(shifted, 4, 1765 * 576);
  // The cases go from the file as a whole to single cells: table, size, whole records, grid, then
  // rectangles. A record starts with left, top, right and bottom. A left edge of -2147483648 with
  // a right edge of 2147483647 gives a width that does not fit in 32 bits, so a plain subtraction
  // could wrap to a harmless-looking number.
  const struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty (killed while written)", "", "shorter than its table"},
      {"cut inside a record", full.substr(0, 28 + (441 + 100) * 576 + 300),
       "but its cells need"},
      {"cut after layer 1", full.substr(0, 28 + 441 * 576), "but its cells need"},
      {"longer", full + std::string(1000, '\x55'), "but its cells need"},
      {"length not in whole cells", with(0, 441 * 576 + 1), "not a whole number of cells"},
      {"negative length", with(8, 0xFFFFFF00u), "not a whole number of cells"},
      {"other grid", shifted, "layer 1 holds 440 cells but the project's pattern gives 441"},
      {"rectangle wider than 2^31", [&] {
         std::string b = with(cell5, 0x80000000u);
         PutLE(b, cell5 + 8, 0x7FFFFFFFu);
         return b;
       }(), "cell 5 of layer 1 (-2147483648, "},
      {"far to the right", with(cell5, 5000), "lies far outside the mosaic"},
      {"turned inside out", with(cell5 + 12, 0xFFFFFFF0u), "is not 48 x 48 pixels"},
      {"larger than a cell", with(cell5 + 8, 1000), "is not 48 x 48 pixels"},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_ / "project.LYS", c.bytes);
    TzbProject07 p = Reopened();
    TBitmap32 m = Main();
    try {
      LoadLayers(p, catalogue_, m, NoProgress());
      ADD_FAILURE() << "accepted: " << c.what;
    } catch (const std::runtime_error& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("Damaged project file " + (dir_ / "project.LYS").string() + ": ", 0), 0u)
          << c.what << ": " << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << c.what << ": " << msg;
    }
    // A refused load may already have built the empty grid, so the layers need not be empty; what
    // counts is that no stored cell was taken over as placed.
    for (int k = 1; k <= 7; ++k)
      for (const TLayerCell& cell : p.Layer(k).Cells) EXPECT_FALSE(cell.Placed) << c.what;
  }
}

TEST_F(LayerFiles, NothingAtStageZeroOrWithoutAFile) {
  saved_.ProjectStage = 0;
  // Stage 0 has no layout worth keeping, so saving succeeds without creating a file.
  SaveLayers(saved_);
  EXPECT_FALSE(fs::exists(dir_ / "project.LYS"));

  TzbProject07 p = Reopened();  // stage 0
  // Two cells in an otherwise unused layer serve as a marker: a load that returns false must not
  // clear or rebuild anything first.
  p.Layer(3).Cells.resize(2);
  p.Layer(3).CellCount = 2;
  TBitmap32 main = Main();
  // A well-formed table of seven empty layers, which leaves the stage as the only reason to
  // decline.
  dir_.Write("project.LYS", std::string(28, '\0'));
  EXPECT_FALSE(LoadLayers(p, catalogue_, main, NoProgress()));
  fs::remove(dir_ / "project.LYS");
  p.ProjectStage = 1;
  EXPECT_FALSE(LoadLayers(p, catalogue_, main, NoProgress()));
  EXPECT_EQ(p.Layer(3).CellCount, 2);  // the layers keep what they held
  EXPECT_EQ(p.Layer(1).CellCount, 0);
}

// Goes through local time because project names show local clock values. std::tm counts years from
// 1900 and months from 0, and tm_isdst = -1 lets mktime decide about daylight saving; a fixed 0 or
// 1 could shift the hour in the name.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Sets up a source image, a folder of photos with one text file among them, and two projects: the
// one being edited and the one loaded before. Both start with values that creation must replace,
// which also shows when a refused creation has touched them.
class ProjectCreation : public ::testing::Test {
 protected:
  ProjectCreation() {
    fs::create_directories(dir_ / "source");
    fs::create_directories(dir_ / "own");
    SaveBitmap32(TBitmap32(4, 3, Color32(10, 20, 30)), dir_ / "source/beach.bmp");
    SaveBitmap32(TBitmap32(2, 2, Color32(1, 2, 3)), dir_ / "own/a.bmp");
    SaveBitmap32(TBitmap32(2, 2, Color32(4, 5, 6)), dir_ / "own/b.bmp");
    dir_.Write("own/notes.txt", "not a picture");
    fs::create_directories(dir_ / "projects");
    working_.OrgMainimageFilename = (dir_ / "source/beach.bmp").string();
    working_.MainImageLoaded = 1;
    working_.MosaicWidth = 2000;
    // Creation has to reset this to 0, since a new project has no layers yet.
    working_.ProjectStage = 2;
    working_.Projectpath = "earlier";
    main_.MosaicWidth = 5;
    main_.Projectpath = "loaded";
    // These bytes belong to the earlier project and must not be carried into the new one's file.
    main_.ReservedBytes[7] = 9;  // as read from an earlier project
  }

  // The text file sits between the two pictures, so the tests see both that it is dropped and that
  // the order of the rest holds.
  std::vector<std::string> Own() const {
    return {(dir_ / "own/a.bmp").string(), (dir_ / "own/notes.txt").string(),
            (dir_ / "own/b.bmp").string()};
  }

  // The time stamp is fixed, so repeated calls ask for the same name; that is how the tests
  // produce a name that is already taken.
  fs::path Create(const fs::path& parent, const std::vector<std::string>& libs = {}) {
    return CreateProjectOnDisk(working_, main_, parent, libs, Own(), list_, kWhen);
  }

  const std::chrono::system_clock::time_point kWhen = LocalTime(2009, 2, 8, 14, 5, 9);
  TempDir dir_;
  TzbProject07 working_;
  TzbProject07 main_;
  std::vector<std::string> list_{"previous"};
};

TEST_F(ProjectCreation, NameWithTimeStamp) {
  // Date and time parts are not padded with zeros, so February is 2 and not 02.
  EXPECT_EQ(ProjectNameFor("/x/beach.jpg", kWhen), "beach-2009-2-8-14-5-9");
  // Only the last extension is removed; the earlier dot is part of the name.
  EXPECT_EQ(ProjectNameFor("/x/my.photo.JPG", LocalTime(2021, 12, 31, 0, 0, 0)),
            "my.photo-2021-12-31-0-0-0");
}

TEST_F(ProjectCreation, MakesTheDirectoryAndSavesTheSettings) {
  const fs::path zb8 = Create(dir_ / "projects");
  const fs::path project = dir_ / "projects/beach-2009-2-8-14-5-9";
  EXPECT_EQ(zb8, project / "project.ZB8");
  // The main image is copied byte for byte and keeps its extension; it is not decoded and encoded
  // again.
  EXPECT_EQ(ReadBytes(project / "mainimage.bmp"), ReadBytes(dir_ / "source/beach.bmp"));
  const std::vector<std::string> photos{(dir_ / "own/a.bmp").string(),
                                        (dir_ / "own/b.bmp").string()};
  EXPECT_EQ(list_, photos);
  EXPECT_EQ(ReadPhotoList(project / "imglist.lst"), photos);

  EXPECT_EQ(fs::path(working_.Projectpath), project);
  EXPECT_EQ(working_.Projectname, "beach-2009-2-8-14-5-9");
  EXPECT_EQ(fs::path(working_.MainimageFilename), project / "mainimage.bmp");
  EXPECT_EQ(working_.ProjectStage, 0);
  // Creation updates both projects, so the main one carries the new path, settings and stage
  // without being loaded from disk.
  EXPECT_EQ(main_.Projectpath, working_.Projectpath);
  EXPECT_EQ(main_.MosaicWidth, 2000);
  EXPECT_EQ(main_.ProjectStage, 0);
  EXPECT_EQ(main_.ReservedBytes, TzbProject07().ReservedBytes);

  // The same facts are checked again through a real load, as memory and disk could differ.
  TzbProject07 loaded;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(loaded, zb8, list));
  EXPECT_EQ(loaded.MosaicWidth, 2000);
  EXPECT_EQ(loaded.MainImageLoaded, 1);
  EXPECT_EQ(loaded.ProjectStage, 0);
  EXPECT_EQ(loaded.Projectname, working_.Projectname);
  EXPECT_EQ(loaded.OrgMainimageFilename, working_.OrgMainimageFilename);
  EXPECT_EQ(list, photos);
  const std::string bytes = ReadBytes(zb8);
  for (const auto& [offset, size] : kReserved)
    for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(bytes.at(offset + i), 0);
}

TEST_F(ProjectCreation, ATakenNameGetsAFreshOne) {
  const fs::path first = Create(dir_ / "projects");
  // Taken before the later creations, to show that they do not write into the first folder.
  const std::string firstIni = ReadBytes(first.parent_path() / "project.ini");
  // The first project was saved with 2000. If a later creation reused its folder, the load at the
  // end would give 640.
  working_.MosaicWidth = 640;
  const fs::path second = Create(dir_ / "projects");
  const fs::path third = Create(dir_ / "projects");
  // Counting starts at 2 and goes up until a free name is found.
  EXPECT_EQ(second.parent_path().filename(), "beach-2009-2-8-14-5-9-2");
  EXPECT_EQ(third.parent_path().filename(), "beach-2009-2-8-14-5-9-3");
  EXPECT_EQ(working_.Projectname, "beach-2009-2-8-14-5-9-3");
  // The earlier project is left alone.
  EXPECT_EQ(ReadBytes(first.parent_path() / "project.ini"), firstIni);
  TzbProject07 loaded;
  std::vector<std::string> list;
  ASSERT_TRUE(LoadProjectFiles(loaded, first, list));
  EXPECT_EQ(loaded.MosaicWidth, 2000);
}

TEST_F(ProjectCreation, RefusedWithoutWritingAnything) {
  dir_.Write("libs/bad/filelist.lst", "0,0\n");
  // The setup step is stored as a function and runs just before its case, because building the
  // table must not change the shared project yet.
  struct Case {
    std::string what;
    std::function<void()> arrange;
    fs::path parent;
    std::vector<std::string> libs;
    std::string mentions;
  } cases[] = {
      {"missing main image",
       [&] { working_.OrgMainimageFilename = (dir_ / "source/gone.jpg").string(); },
       dir_ / "projects", {}, (dir_ / "source/gone.jpg").string()},
      {"missing parent folder", [] {}, dir_ / "nowhere", {}, (dir_ / "nowhere").string()},
      {"damaged library list", [] {}, dir_ / "projects", {(dir_ / "libs/bad").string()},
       (dir_ / "libs/bad/filelist.lst").string()},
  };
  const std::string org = working_.OrgMainimageFilename;
  for (const Case& c : cases) {
    // Undoes the missing image of the first case; otherwise the later cases would fail for that
    // reason and not for their own.
    working_.OrgMainimageFilename = org;
    c.arrange();
    try {
      Create(c.parent, c.libs);
      ADD_FAILURE() << c.what << ": created";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.mentions), std::string::npos) << c.what << ": " << message;
      // The message has to fit on one line.
      EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
    }
    // The sources must be checked before the folder is made, or an empty project folder would
    // remain. A missing parent is reported and not created.
    EXPECT_TRUE(fs::is_empty(dir_ / "projects")) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << c.what;
    // Path, stage, settings and photo list all keep their values, so the user can go on with the
    // project at hand after a refusal.
    EXPECT_EQ(working_.Projectpath, "earlier") << c.what;
    EXPECT_EQ(working_.ProjectStage, 2) << c.what;
    EXPECT_EQ(main_.Projectpath, "loaded") << c.what;
    EXPECT_EQ(main_.MosaicWidth, 5) << c.what;
    EXPECT_EQ(list_, std::vector<std::string>{"previous"}) << c.what;
  }
}

}  // namespace
}  // namespace zb
