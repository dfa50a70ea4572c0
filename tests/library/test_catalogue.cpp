// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/file_io.h"

#include "imaging/image_files.h"
#include "imaging/jpeg_codec.h"
#include "library/catalogue.h"
#include "temp_dir.h"

namespace zb {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Makes the missing parent folders first, so a test can name a file in a library or photo folder
// that does not exist yet.
void WriteBmp(const fs::path& file, TColor32 color = Color32(10, 20, 30)) {
  fs::create_directories(file.parent_path());
  SaveBitmap32(TBitmap32(4, 3, color), file);
}

// A real JPEG, for tests where a placeholder text file is not enough because the photo has to get
// into the cell image list.
void WriteJpeg(const fs::path& file) {
  fs::create_directories(file.parent_path());
  SaveJpeg(TBitmap32(16, 16, Color32(90, 80, 70)), file, 90);
}

TEST(Catalogue, FileListRowsAndPhotos) {
  TempDir dir;
  // "3,12": rows 0..11, photos are rows 1..10; row 11 is never a photo.
  std::string text = "3,12\r\ncw 0,200\r\n0,0,File Name\r\n1,0,Size\r\n2,0,Type\r\n";
  // Writes row 11 too, the last of the 12 declared rows, so the counts below show that a written
  // last row is still no photo.
  for (int row = 1; row <= 11; ++row)
    text += "0," + std::to_string(row) + ",p" + std::to_string(row) + ".jpg\r\n";
  text += "7,3,outside columns\r\n0,40,outside rows\r\n1,2,a, b, c\r\n";
  // The "cw" line does not have the column,row,text form of a cell, and the two cells outside the
  // grid are no error: reading carries on past all three and later lines still count.
  const TPhotoGrid grid = ReadFileList(dir.Write("filelist.lst", text));
  EXPECT_EQ(grid.Columns, 3);
  EXPECT_EQ(grid.Rows, 12);
  // The title row and the last row are taken off the declared rows: 12 - 2 = 10. The file's cells
  // do not enter into it.
  EXPECT_EQ(grid.PhotoCount(), 10);
  EXPECT_EQ(grid.ShownPhotoRows(), 10);  // row 11 is written but no photo
  EXPECT_EQ(grid.Cell(0, 0), "File Name");
  EXPECT_EQ(grid.Cell(0, 10), "p10.jpg");
  EXPECT_EQ(grid.Cell(1, 2), "a, b, c");  // the rest of the line, commas and all
  EXPECT_EQ(grid.Cell(0, 40), "");
  EXPECT_EQ(grid.Cell(7, 3), "");

  // A library without a list is no error here, unlike in ReadFileList: it gives a grid of titles
  // only, with 2 rows and so 2 - 2 = 0 photos.
  const TPhotoGrid empty = LoadLibraryList(dir / "no such library");
  EXPECT_EQ(empty.Rows, 2);
  EXPECT_EQ(empty.PhotoCount(), 0);
  EXPECT_EQ(empty.Cell(2, 0), "Type");
}

TEST(Catalogue, DamagedFileLists) {
  TempDir dir;
  // In turn: an empty file, no columns, no rows, words for numbers, one number only, a negative
  // column count. All give the same message with the file's path.
  const struct {
    const char* text;
  } cases[] = {{""}, {"0,5\r\n"}, {"3,0\r\n"}, {"three,four\r\n"}, {"3\r\n"}, {"-3,5\r\n"}};
  for (const auto& c : cases) {
    const fs::path file = dir.Write("filelist.lst", c.text);
    try {
      ReadFileList(file);
      // Reached only when the read did not throw. An exception of another type passes the handler
      // below and fails the test as well.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const LibraryError& e) {
      EXPECT_EQ(std::string(e.what()), "File contains no data or corrupt file " + file.string());
    }
  }
  // A file that cannot be opened has its own message, so it can be told from one that is damaged.
  try {
    ReadFileList(dir / "missing.lst");
    ADD_FAILURE();
  } catch (const LibraryError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "missing.lst").string());
  }
  // A huge declared grid costs only the rows the file writes, wherever they
  // lie, and building the cell image list visits only those.
  const TPhotoGrid big = ReadFileList(
      dir.Write("big/filelist.lst", "3,2147483647\r\n0,1,x.jpg\r\n0,2147483640,y.jpg\r\n"));
  // 2147483647 declared rows less the title row and the last one.
  EXPECT_EQ(big.PhotoCount(), 2147483645);
  EXPECT_EQ(big.Cell(0, 1), "x.jpg");
  EXPECT_EQ(big.Cell(0, 2147483640), "y.jpg");
  EXPECT_EQ(big.Cells.size(), 2u);
  // The highest written photo row, not the number of written cells, which is 2 here.
  EXPECT_EQ(big.ShownPhotoRows(), 2147483640);
  // Row 3 is the last one written, so the answer is 3 although only one photo has a cell and 9 - 2
  // = 7 are declared.
  EXPECT_EQ(ReadFileList(dir.Write("few.lst", "3,9\r\n0,0,File Name\r\n0,3,a.jpg\r\n")).ShownPhotoRows(), 3);
  EXPECT_TRUE(BuildCellImageList({(dir / "big").string()}, {}, {}).empty());  // no such photos
}

TEST(Catalogue, LibraryConfigAndEntries) {
  TempDir dir;
  const fs::path cfg = dir.Write("lib/libcfg.cfg",
                                 "[LibCFG07]\r\ncolname=Beach\r\ncoltype=30\r\nPhotoCount=12\r\n"
                                 "PathType=1\r\nPath=/somewhere/else\r\n");
  const Tlibcfg c = ReadLibraryConfig(cfg);
  EXPECT_EQ(c.colname, "Beach");
  EXPECT_EQ(c.coltype, 30);
  EXPECT_EQ(c.PhotoCount, 12);
  EXPECT_EQ(c.Path, (dir / "lib").string());  // PathType 1 ignores the stored path
  // With PathType 1 an entry is a name inside the library's own folder, so a library can be moved
  // without touching its list.
  EXPECT_EQ(ResolveEntry("a.jpg", c), (dir / "lib" / "a.jpg").string());

  // A missing config file does not throw: every field keeps its default.
  const Tlibcfg defaults = ReadLibraryConfig(dir / "none" / "libcfg.cfg");
  EXPECT_EQ(defaults.colname, "NONAME");
  EXPECT_EQ(defaults.Path, "NOFONT");
  EXPECT_EQ(defaults.CharFont, "NOFONT");
  EXPECT_EQ(defaults.PathType, 0);
  EXPECT_EQ(ResolveEntry("/full/a.jpg", defaults), "/full/a.jpg");
  // A path type other than 1 leaves the entry as it stands, even one that is not known.
  Tlibcfg odd = defaults;
  odd.PathType = 7;
  EXPECT_EQ(ResolveEntry("/full/a.jpg", odd), "/full/a.jpg");
}

TEST(Catalogue, ListLibrariesByKind) {
  TempDir dir;
  dir.Write("b_tiles/libcfg.cfg", "[LibCFG07]\ncoltype=30\n");
  dir.Write("a_photos/libcfg.cfg", "[LibCFG07]\ncoltype=1\n");
  fs::create_directories(dir / "c_bare");
  dir.Write("not a folder.txt", "x");
  // -1 takes every kind. The result is in name order, not the order of creation above, and the
  // plain text file is left out.
  EXPECT_EQ(ListLibraries(dir.path(), -1),
            (std::vector<std::string>{(dir / "a_photos").string(), (dir / "b_tiles").string(),
                                      (dir / "c_bare").string()}));
  EXPECT_EQ(ListLibraries(dir.path(), 30), (std::vector<std::string>{(dir / "b_tiles").string()}));
  // A folder without a config file still counts as a library, of kind 0.
  EXPECT_EQ(ListLibraries(dir.path(), 0), (std::vector<std::string>{(dir / "c_bare").string()}));
  EXPECT_TRUE(ListLibraries(dir / "missing", -1).empty());
  EXPECT_EQ(InitLibraryRoot("/opt/zorbel"), fs::path("/opt/zorbel/PhotoLibs"));
}

TEST(Catalogue, ScanFolder) {
  TempDir dir;
  // The pictures read through libvips are taken by extension too, in any
  // case; ".jpeg" stays out as before.
  for (const char* name : {"a.jpg", "b.Gif", "c.png", "d.HEIC", "e.Webp", "f.jpeg", "x/d.BMP", "x/e.txt",
                           "x/f.tif", "x/g.TIFF", "x/h.heif", "x/i.avif"})
    dir.Write(name, "");
  // The scan adds to the list and must not clear what the caller already has in it.
  std::vector<std::string> flat{"kept"};
  ScanFolder(dir.path(), flat, false);
  EXPECT_EQ(flat, (std::vector<std::string>{"kept", (dir / "a.jpg").string(), (dir / "b.Gif").string(),
                                            (dir / "c.png").string(), (dir / "d.HEIC").string(),
                                            (dir / "e.Webp").string()}));
  std::vector<std::string> deep;
  ScanFolder(dir.path(), deep, true);
  EXPECT_EQ(deep, (std::vector<std::string>{
                      (dir / "a.jpg").string(), (dir / "b.Gif").string(), (dir / "c.png").string(),
                      (dir / "d.HEIC").string(), (dir / "e.Webp").string(), (dir / "x" / "d.BMP").string(),
                      (dir / "x" / "f.tif").string(), (dir / "x" / "g.TIFF").string(),
                      (dir / "x" / "h.heif").string(), (dir / "x" / "i.avif").string()}));
}

// The ending runs from the last dot of the name, so ".jpg" alone counts as a picture and "jpg"
// does not. std::filesystem's extension() gives nothing for ".jpg" and would lose it.
TEST(Catalogue, ScanFolderTakesTheTextFromTheLastDotAndEntersEveryFolderOnce) {
  TempDir dir;
  for (const char* name : {".jpg", "a.b.JPG", "jpg", "x/.bmp", "x/y/z.gif"}) dir.Write(name, "");
  // Links back up to the top and to a sibling: a loop, and a second way in.
  fs::create_directory_symlink(dir.path(), dir / "x" / "y" / "up");
  fs::create_directory_symlink(dir / "x" / "y", dir / "x" / "w");
  std::vector<std::string> list;
  ScanFolder(dir.path(), list, true);
  // Folders are told apart by what they are, not by their path. "w" comes before "y" and leads to
  // the same folder, so z.gif is listed once, under "w", and "y" is passed over when its turn
  // comes. "up" leads to the top folder, which was entered first.
  EXPECT_EQ(list, (std::vector<std::string>{(dir / ".jpg").string(), (dir / "a.b.JPG").string(),
                                            (dir / "x" / ".bmp").string(),
                                            (dir / "x" / "w" / "z.gif").string()}));
}

TEST(Catalogue, PhotoListFilesUseCrLf) {
  TempDir dir;
  const std::vector<std::string> list{"/p/a.jpg", "/p/b c.bmp"};
  WritePhotoList(dir / "mine.txt", list);
  // Opened as binary so that the line ends are compared as they lie in the file.
  std::ifstream in(dir / "mine.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "/p/a.jpg\r\n/p/b c.bmp\r\n");
  EXPECT_EQ(ReadPhotoList(dir / "mine.txt"), list);
  EXPECT_THROW(ReadPhotoList(dir / "none.txt"), LibraryError);
  // The list becomes the file's lines, empty ones included.
  dir.Write("gaps.txt", "/p/a.jpg\r\n\r\n/p/b.jpg\n\n");
  // Both kinds of line end are taken, even mixed. The final line end closes the fourth, empty line
  // and does not start a fifth.
  EXPECT_EQ(ReadPhotoList(dir / "gaps.txt"),
            (std::vector<std::string>{"/p/a.jpg", "", "/p/b.jpg", ""}));
}

TEST(Catalogue, SelectionAndCellImageList) {
  TempDir dir;
  // Library 1 names its photos inside its folder; library 2 by full path, and
  // names a photo of library 1 again.
  WriteBmp(dir / "libs/one/p1.bmp");
  WriteJpeg(dir / "libs/one/p2.jpg");
  dir.Write("libs/one/libcfg.cfg", "[LibCFG07]\nPathType=1\nPhotoCount=2\n");
  // Five declared rows make rows 1 to 3 the photos. Row 2 names a file that does not exist.
  dir.Write("libs/one/filelist.lst",
            "3,5\n0,0,File Name\n0,1,p1.bmp\n0,2,missing.jpg\n0,3,p2.jpg\n0,4,p1.bmp\n");
  const std::string p1 = (dir / "libs/one/p1.bmp").string();
  const std::string p2 = (dir / "libs/one/p2.jpg").string();
  dir.Write("libs/two/libcfg.cfg", "[LibCFG07]\nPhotoCount=5\n");
  dir.Write("libs/two/filelist.lst", "3,3\n0,1," + p1 + "\n");

  // Has the signature of a GIF but no picture behind it, so the right extension and first bytes do
  // not get it into the list.
  dir.Write("own/fake.gif", "GIF89a");
  WriteJpeg(dir / "own/mine.jpg");
  const std::vector<std::string> own{(dir / "own/fake.gif").string(),
                                     (dir / "own/mine.jpg").string(),
                                     (dir / "own/gone.bmp").string()};
  const std::vector<std::string> libs{(dir / "libs/one").string(), (dir / "libs/two").string()};

  const TSelectionCount n = CountSelection(libs, own.size());
  // The sum of the PhotoCount values in the two config files, 2 + 5. The file lists would give (5
  // - 2) + (3 - 2) = 4.
  EXPECT_EQ(n.LibraryPhotos, 7);
  // The 7 library photos and the 3 own ones, counted without regard to whether the files exist, so
  // the list built below is shorter.
  EXPECT_EQ(n.Total, 10);

  fs::create_directories(dir / "project");
  const std::vector<std::string> list = BuildCellImageList(libs, own, dir / "project");
  // Row 4 of library one is its last declared row, which is never a photo.
  EXPECT_EQ(list, (std::vector<std::string>{p1, p2, p1, (dir / "own/mine.jpg").string()}));
  EXPECT_EQ(ReadPhotoList(dir / "project" / "imglist.lst"), list);

  // A damaged list stops the build before anything is written.
  dir.Write("libs/bad/filelist.lst", "0,0\n");
  // Takes away the list of the successful build, so that a file found afterwards could only come
  // from the failing one.
  fs::remove(dir / "project" / "imglist.lst");
  EXPECT_THROW(BuildCellImageList({(dir / "libs/bad").string()}, own, dir / "project"),
               LibraryError);
  EXPECT_FALSE(fs::exists(dir / "project" / "imglist.lst"));
}

// Entries that would break the list or hang its readers are left out, each
// with a line, and the rest of the list is made: a named pipe, a device, a
// name with a line break (which would become two lines of imglist.lst).
TEST(Catalogue, BadEntriesAreLeftOutOfTheCellImageList) {
  TempDir dir;
  WriteJpeg(dir / "own/good.jpg");
  // A proper picture, so its name is the only reason to leave it out.
  WriteBmp(dir / "own/two\nlines.bmp");
  // Opening a named pipe for reading waits until something opens it for writing, so a build that
  // tried would hang here.
  ASSERT_EQ(::mkfifo((dir / "own/pipe.jpg").c_str(), 0600), 0);
  const std::vector<std::string> own{(dir / "own/pipe.jpg").string(), "/dev/null",
                                     (dir / "own/two\nlines.bmp").string(),
                                     (dir / "own/good.jpg").string()};
  // Collects the lines the build logs, so the test can check the reason given for each photo left
  // out.
  struct Lines : TProgress {
    std::vector<std::string> lines;
    void Log(const std::string& l) override { lines.push_back(l); }
  } progress;
  fs::create_directories(dir / "project");
  const std::vector<std::string> list = BuildCellImageList({}, own, dir / "project", progress);
  EXPECT_EQ(list, std::vector<std::string>{own[3]});
  EXPECT_EQ(ReadPhotoList(dir / "project" / "imglist.lst"), list);
  // Stops the test on a wrong count, since the checks below index the three lines.
  ASSERT_EQ(progress.lines.size(), 3u);
  EXPECT_EQ(progress.lines[0], "Skipped photo: " + own[0] + ": cannot read file (not a regular file)");
  EXPECT_EQ(progress.lines[1], "Skipped photo: /dev/null: cannot read file (not a regular file)");
  // The expected text has a backslash and an "n" where the name has a real line break, which keeps
  // the message on one line.
  EXPECT_EQ(progress.lines[2],
            "Skipped photo: " + (dir / "own/two\\nlines.bmp").string() + ": the name holds a line break");
}

// Lists far larger than any real one are refused before they are read.
TEST(Catalogue, HugeListsAreRefused) {
  TempDir dir;
  // Both files start with valid content, so only their size can be the reason for refusing them.
  const fs::path list = dir.Write("imglist.lst", "/photos/a.jpg\r\n");
  fs::resize_file(list, kMaxListFileBytes + 1);  // sparse
  const fs::path files = dir.Write("lib/filelist.lst", "3,3\n");
  fs::resize_file(files, kMaxListFileBytes + 1);
  for (const fs::path& f : {list, files})
    try {
      // Each file goes to the reader for its own format; the limit and the message are the same
      // for both.
      if (f == list)
        ReadPhotoList(f);
      else
        ReadFileList(f);
      ADD_FAILURE() << "read " << f;
    } catch (const LibraryError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + f.string() + " (" +
                                           std::to_string(kMaxListFileBytes + 1) + " bytes, more than the " +
                                           std::to_string(kMaxListFileBytes) + " such a file may hold)");
    }
}

}  // namespace
}  // namespace zb
