// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer: type detection by content, which loader runs, loading by
// extension, and the BMP writer's files.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "image_fixtures.h"
#include "imaging/bmp_codec.h"
#include "imaging/jpeg_codec.h"

namespace zb::test {
namespace {

// Gives each pixel of a small picture its own colour and alpha, so that swapped axes, rows or
// channels show up in a comparison. At (2, 1) the arguments are 85, 67, 90 and 61. The sizes used
// here keep alpha below 255 (at most 122, in the 5 x 3 picture), so a loader that kept the stored
// alpha would not match Opaque(). Red passes 255 from x = 7 on, green from y = 5 on.
TBitmap32 Sample(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(40 * x + 5, 60 * y + 7, 90, 30 * x + y));
  return b;
}

// Takes its argument by value, so the caller's picture keeps its alpha. The result is what the
// loaders are expected to return for a saved Sample().
TBitmap32 Opaque(TBitmap32 b) {
  b.SetAlpha(255);
  return b;
}

Bytes SampleBmp() { return EncodeBmp32(Sample(3, 2)); }
Bytes SampleJpeg() { return EncodeJpeg(TBitmap32(8, 8, Color32(10, 200, 30)), 90); }

// The first argument is a copy that grows and is returned; the table below uses this to put bytes
// after a complete JPEG.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------------------
// Type detection

struct TypeCase {
  const char* name;
  const char* fileName;  // nullptr: the file does not exist
  // A function rather than finished bytes, so the encoders run inside the test and not while the
  // static table is being built. It is null for the missing file, where fileName is null too and
  // the call is skipped.
  std::function<Bytes()> content;
  ImageFileType expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

// An ftyp box: size, "ftyp", the major brand, a minor version, the
// compatible brands.
Bytes Ftyp(const char* major, std::initializer_list<const char*> compatible) {
  // The box size counts 8 bytes of size and type, 4 of major brand, 4 of minor version and 4 for
  // each compatible brand: two brands give 24. It is written in the lowest byte of a big-endian
  // number, so it holds for at most 59 brands.
  Bytes b{0, 0, 0, std::uint8_t(16 + 4 * compatible.size()), 'f', 't', 'y', 'p'};
  b.insert(b.end(), major, major + 4);
  b.insert(b.end(), {0, 0, 0, 0});
  // Exactly four characters of each brand are copied, so a shorter string would be read past its
  // end.
  for (const char* c : compatible) b.insert(b.end(), c, c + 4);
  return b;
}

// File names disagree with the content in several rows, which shows that the extension plays no
// part. The JPEG rows fix both ends: the file must start with FF D8 and its last two bytes must be
// FF D9, so even one byte after the end marker gives iftOther.
const TypeCase kTypeCases[] = {
    {"Bmp", "a.bmp", SampleBmp, iftBmp},
    {"BmpMagicOnly", "a.bmp", [] { return Bytes{'B', 'M'}; }, iftBmp},
    {"BmpNamedJpg", "a.jpg", SampleBmp, iftBmp},
    {"Jpeg", "a.jpg", SampleJpeg, iftJpeg},
    {"JpegNamedBmp", "a.bmp", SampleJpeg, iftJpeg},
    {"BareStartAndEndMarkers", "a.jpg", [] { return Bytes{0xFF, 0xD8, 0xFF, 0xD9}; }, iftJpeg},
    {"JpegWithTrailingByte", "a.jpg", [] { return Concat(SampleJpeg(), {0x00}); }, iftOther},
    {"JpegWithTrailingMarkerAndByte", "a.jpg",
     [] { return Concat(SampleJpeg(), {0xFF, 0xD9, 0x0A}); }, iftOther},
    {"JpegWithoutEndMarker", "a.jpg",
     [] {
       Bytes b = SampleJpeg();
       // Drops the end marker FF D9, the last two bytes, and leaves the rest of the picture whole.
       b.erase(b.end() - 2, b.end());
       return b;
     },
     iftOther},
    {"StartMarkerOnly", "a.jpg", [] { return Bytes{0xFF, 0xD8}; }, iftOther},
    // The pictures read through libvips, by their signatures alone.
    {"Png", "a.jpg", [] { return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }, iftPng},
    {"PngCut", "a.png", [] { return Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}; }, iftOther},
    {"Webp", "a.png", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}; }, iftWebp},
    {"RiffWave", "a.webp", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }, iftOther},
    {"TiffIntel", "a.tif", [] { return Bytes{'I', 'I', '*', 0}; }, iftTiff},
    {"TiffMotorola", "a.tif", [] { return Bytes{'M', 'M', 0, '*'}; }, iftTiff},
    {"BigTiff", "a.tif", [] { return Bytes{'I', 'I', '+', 0}; }, iftTiff},
    {"Heic", "a.heic", [] { return Ftyp("heic", {"mif1", "heic"}); }, iftHeic},
    {"HeifImage", "a.heif", [] { return Ftyp("mif1", {"mif1", "miaf"}); }, iftHeic},
    {"Avif", "a.heic", [] { return Ftyp("avif", {"mif1", "miaf"}); }, iftAvif},
    {"AvifCompatible", "a.avif", [] { return Ftyp("mif1", {"miaf", "avif"}); }, iftAvif},
    {"Mp4Video", "a.heic", [] { return Ftyp("isom", {"isom", "mp41"}); }, iftOther},
    {"LowercaseBm", "a.bmp", [] { return Bytes{'b', 'm', 0, 0}; }, iftOther},
    {"Empty", "a.bmp", [] { return Bytes{}; }, iftOther},
    {"OneByte", "a.bmp", [] { return Bytes{'B'}; }, iftOther},
    {"Missing", nullptr, nullptr, iftOther},
};

class TypeDetection : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeDetection, ByContent) {
  const TypeCase& c = GetParam();
  ScratchDir dir;
  // For the missing file the path still needs some name; nothing is written to it in the fresh
  // folder.
  const auto path = dir / (c.fileName ? c.fileName : "missing.jpg");
  if (c.fileName) WriteBytes(path, c.content());
  EXPECT_EQ(DetectImageFileType(path), c.expected);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TypeDetection, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that exist but cannot be read raise an error naming them; the
// loaders keep the bitmap.
void ExpectUnreadable(const std::filesystem::path& path) {
  ExpectImageFileError([&] { DetectImageFileType(path); }, path.string());
  // One pixel of a known colour: if a loader cleared or resized the bitmap before failing, the
  // check below would notice.
  TBitmap32 bitmap(1, 1, 0xFF112233u);
  ExpectImageFileError([&] { LoadImageFile32(bitmap, path); }, path.string());
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF112233u);
  TBitmap24 bitmap24;
  ExpectImageFileError([&] { LoadImageFile24(bitmap24, path); }, path.string());
}

TEST(LoadByContent, FolderIsNoPictureFile) {
  // A folder counts as a missing file: type 3, nothing loaded.
  ScratchDir dir;
  // The picture extension makes sure the folder is not passed over merely because of its name.
  const auto folder = dir / "folder.jpg";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(DetectImageFileType(folder), iftOther);
  TBitmap32 bitmap(1, 1, 0xFF112233u);
  LoadImageFile32(bitmap, folder);
  LoadImageFile32AtLeast(bitmap, folder, 1);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF112233u);
  // Two pixels wide, so that a bitmap emptied or replaced by the loader would be seen by its
  // width.
  TBitmap24 bitmap24(2, 1);
  LoadImageFile24(bitmap24, folder);
  EXPECT_EQ(bitmap24.Width(), 2);
}

// Names that cannot name a file (too long, or a loop of links) are missing
// files too: a photo list holding one must not end the listing.
TEST(LoadByContent, ImpossibleNamesAreMissingFiles) {
  ScratchDir dir;
  // The relative target is looked up in the link's own folder, so the link points to itself and no
  // path through it can be resolved.
  std::filesystem::create_symlink("loop", dir / "loop");
  // The first name has 304 characters, above the 255 bytes that common Linux file systems allow
  // for one name.
  for (const std::filesystem::path& path :
       {dir / (std::string(300, 'k') + ".jpg"), dir / "loop" / "p.jpg"}) {
    EXPECT_EQ(DetectImageFileType(path), iftOther);
    TBitmap32 bitmap(1, 1, 0xFF112233u);
    LoadImageFile32(bitmap, path);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF112233u);
  }
}

// Opening a pipe for reading in the ordinary way blocks until someone opens it for writing. Nobody
// does here, so a loader that did this would hang the test instead of failing it.
TEST(UnreadableFile, NamedPipeRaisesErrorWithoutWaitingForAWriter) {
  ScratchDir dir;
  const auto pipe = dir / "pipe.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ExpectUnreadable(pipe);
}

TEST(UnreadableFile, NoReadPermissionRaisesError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  ScratchDir dir;
  const auto locked = dir / "locked.bmp";
  WriteBytes(locked, SampleBmp());
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  ExpectUnreadable(locked);
}

// A picture file larger than any photo (sparse here, so it costs no disk)
// is refused before a byte is read; a BMP whose header promises more pixels
// than a photo may have is refused before its pixels are allocated.
TEST(UnreadableFile, HugePicturesAreRefusedBeforeReading) {
  ScratchDir dir;
  const auto huge = dir / "huge.bmp";
  WriteBytes(huge, SampleBmp());
  // Growing the file keeps the valid BMP at its start, so its type is still recognised and the
  // size alone is the reason to refuse it. The limit itself is allowed; this is one byte more.
  std::filesystem::resize_file(huge, kMaxPictureFileBytes + 1);
  // Stays in force until the end of the test, so it also covers the BMP with the oversized header
  // further down.
  AddressSpaceLimit noHugeAllocations;
  TBitmap32 bitmap(1, 1, 0xFF112233u);
  for (const auto& load : std::vector<std::function<void()>>{
           [&] { LoadImageFile32(bitmap, huge); },
           [&] { std::vector<std::uint8_t> bytes; ReadPictureFile(huge, bytes); }}) {
    try {
      load();
      // Reached when the loader returns without an error; any other kind of exception is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "read a file of " << kMaxPictureFileBytes + 1 << " bytes";
    } catch (const ImageFileError& e) {
      EXPECT_NE(std::string(e.what()).find(huge.string() + ": file too large"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF112233u);

  // 10001 x 10001 in the header: more than kJpegMaxOutputPixels.
  std::vector<std::uint8_t> wide = SampleBmp();
  // Offsets 18 and 22 hold width and height as 32-bit little-endian numbers. The bytes 11 27 00 00
  // give 0x2711 = 10001, and 10001 x 10001 is 100,020,001 pixels, just over 100 megapixels.
  for (int at : {18, 22}) {
    wide[std::size_t(at)] = 0x11;
    wide[std::size_t(at) + 1] = 0x27;
    wide[std::size_t(at) + 2] = wide[std::size_t(at) + 3] = 0;
  }
  WriteBytes(dir / "wide.bmp", wide);
  ExpectImageFileError([&] { LoadImageFile32(bitmap, dir / "wide.bmp"); },
                       "BMP picture too large (10001 x 10001 pixels, more than the 100 megapixels a photo may have)");
}

// ---------------------------------------------------------------------------
// Loading by content

TEST(LoadByContent, BmpNamedJpgLoadsAsBmpIntoBothBitmapKinds) {
  ScratchDir dir;
  const auto path = dir / "really a bitmap.jpg";
  WriteBytes(path, SampleBmp());
  TBitmap32 bitmap;
  LoadImageFile32(bitmap, path);
  EXPECT_EQ(bitmap, Opaque(Sample(3, 2)));
  TBitmap32 scaled;
  LoadImageFile32Scaled(scaled, path, 8);  // BMP ignores the scale
  EXPECT_EQ(scaled, bitmap);
  TBitmap32 atLeast;
  LoadImageFile32AtLeast(atLeast, path, 1);
  EXPECT_EQ(atLeast, bitmap);
  TBitmap24 bitmap24, expected24;
  LoadImageFile24(bitmap24, path);
  // The 24-bit loader is compared with the 32-bit result converted to 24 bits, so both must decode
  // the same colours.
  AssignTo24(bitmap, expected24);
  EXPECT_EQ(bitmap24, expected24);
}

TEST(LoadByContent, OtherContentOrMissingFileLeavesBitmapsAlone) {
  ScratchDir dir;
  Bytes truncatedJpeg = SampleJpeg();
  // Half the file has lost its end marker, so detection gives iftOther and the loaders return
  // quietly, without the error that damaged JPEG data raises.
  truncatedJpeg.resize(truncatedJpeg.size() / 2);
  WriteBytes(dir / "cut.jpg", truncatedJpeg);
  WriteBytes(dir / "text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'});
  WriteBytes(dir / "empty.jpg", Bytes{});
  for (const char* name : {"cut.jpg", "text.bmp", "empty.jpg", "missing.bmp"}) {
    const TBitmap32 original(2, 3, 0xFF445566u);
    TBitmap32 bitmap = original;
    LoadImageFile32(bitmap, dir / name);
    EXPECT_EQ(bitmap, original) << name;
    LoadImageFile32Scaled(bitmap, dir / name, 2);
    EXPECT_EQ(bitmap, original) << name;
    LoadImageFile32AtLeast(bitmap, dir / name, 2);
    EXPECT_EQ(bitmap, original) << name;
    TBitmap24 bitmap24(2, 1);
    // A marked pixel, so that a bitmap of the same size with cleared pixels would not pass as
    // unchanged.
    bitmap24.SetPixel(1, 0, Color32(1, 2, 3));
    const TBitmap24 original24 = bitmap24;
    LoadImageFile24(bitmap24, dir / name);
    EXPECT_EQ(bitmap24, original24) << name;
  }
}

TEST(LoadByContent, KeepsHowTheBitmapIsDrawn) {
  ScratchDir dir;
  WriteBytes(dir / "a.bmp", SampleBmp());
  WriteBytes(dir / "a.jpg", SampleJpeg());
  for (const char* name : {"a.bmp", "a.jpg"}) {
    TBitmap32 bitmap;
    bitmap.DrawMode = TDrawMode::Blend;
    bitmap.MasterAlpha = 77;
    bitmap.StretchFilter = TStretchFilter::Lanczos;
    LoadImageFile32(bitmap, dir / name);
    // Shows that a picture really was loaded; without it, a loader that did nothing would pass the
    // checks on the settings.
    EXPECT_FALSE(bitmap.Empty()) << name;
    EXPECT_EQ(bitmap.DrawMode, TDrawMode::Blend) << name;
    EXPECT_EQ(bitmap.MasterAlpha, 77) << name;
    EXPECT_EQ(bitmap.StretchFilter, TStretchFilter::Lanczos) << name;
  }
}

// ---------------------------------------------------------------------------
// Loading by extension

struct PictureCase {
  const char* fileName;
  std::function<Bytes()> content;  // nullptr: missing file
  // False means that LoadPicture32 must raise an ImageFileError naming the path and keep the
  // bitmap.
  bool loads;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.fileName; }

// Here the extension, in any mix of cases, picks the decoder, and content that does not match is
// an error. A JPEG named .bmp therefore fails, although the loaders by content accept it. A
// missing file is an error too, not silently skipped.
const PictureCase kPictureCases[] = {
    {"upper.BMP", SampleBmp, true},
    {"device.dib", SampleBmp, true},
    {"mixed.JPeG", SampleJpeg, true},
    {"plain.jpg", SampleJpeg, true},
    {"jpeg_inside.bmp", SampleJpeg, false},
    {"bitmap_inside.jpg", SampleBmp, false},
    {"other.png", SampleBmp, false},
    {"no_extension", SampleBmp, false},
    {"missing.bmp", nullptr, false},
    {"cut.jpg",
     [] {
       Bytes b = SampleJpeg();
       // Removes the end marker and the bytes before it; loading by extension must report this cut
       // file instead of leaving the bitmap alone quietly.
       b.erase(b.end() - 30, b.end());
       return b;
     },
     false},
};

class LoadPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LoadPicture, ChoosesDecoderByExtension) {
  const PictureCase& c = GetParam();
  ScratchDir dir;
  const auto path = dir / c.fileName;
  if (c.content) WriteBytes(path, c.content());
  const TBitmap32 original(1, 1, 0xFF0000FFu);
  TBitmap32 bitmap = original;
  if (c.loads) {
    LoadPicture32(bitmap, path);
    EXPECT_FALSE(bitmap.Empty());
    EXPECT_TRUE(AllOpaque(bitmap));
  } else {
    ExpectImageFileError([&] { LoadPicture32(bitmap, path); }, path.string());
    EXPECT_EQ(bitmap, original);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadPicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) {
                           std::string n = info.param.fileName;
                           // Test names may not hold dots, so "mixed.JPeG" becomes "mixed_JPeG";
                           // file names in the table must stay different after this. The cast
                           // matters because isalnum is undefined for negative char values.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---------------------------------------------------------------------------
// Saving

TEST(SaveBitmap32, FileRoundTripsAndKeepsAlphaBytes) {
  ScratchDir dir;
  const auto path = dir / "saved.bmp";
  const TBitmap32 picture = Sample(5, 3);
  SaveBitmap32(picture, path);

  const Bytes file = ReadBytes(path);
  ASSERT_EQ(file, EncodeBmp32(picture));  // header and layout: see the writer test
  // The pixels start after a 14-byte file header and a 40-byte info header.
  EXPECT_EQ(GetU32(file, 10), 54u);
  EXPECT_EQ(GetU16(file, 28), 32u);
  // Rows of 32-bit pixels are already multiples of 4 bytes, so there is no padding: 60 bytes in
  // all.
  EXPECT_EQ(GetU32(file, 34), 5u * 3u * 4u);
  // Each pixel is stored as blue, green, red, alpha, so its alpha is at offset 3. Sample() gives
  // alpha 2 at (0, 2) and 0 at (0, 0), so a file stored top row first would fail here.
  EXPECT_EQ(file[54 + 3], AlphaOf(picture.Pixel(0, 2)));  // first stored row is the bottom one

  EXPECT_EQ(DetectImageFileType(path), iftBmp);
  TBitmap32 loaded;
  LoadImageFile32(loaded, path);
  // The alpha bytes are in the file, yet both ways of loading return opaque pixels.
  EXPECT_EQ(loaded, Opaque(picture));
  LoadPicture32(loaded, path);
  EXPECT_EQ(loaded, Opaque(picture));
}

TEST(SaveBitmap32, FailuresNameTheFile) {
  ScratchDir dir;
  const auto unwritable = dir / "no such folder" / "a.bmp";
  ExpectImageFileError([&] { SaveBitmap32(Sample(2, 2), unwritable); }, unwritable.string());
  const auto empty = dir / "empty.bmp";
  ExpectImageFileError([&] { SaveBitmap32(TBitmap32(), empty); }, empty.string());
  // An empty bitmap must be refused before the file is created, so that no empty file is left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(empty));
  const auto folder = dir / "folder.bmp";
  std::filesystem::create_directory(folder);
  ExpectImageFileError([&] { SaveBitmap32(Sample(2, 2), folder); }, folder.string());
}

}  // namespace
}  // namespace zb::test
