// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/file_io.h"
#include "foundation/ini_file.h"

namespace zb {
namespace {

// Checks INI parsing from memory and disk: lookups, rewriting and the size limit. The sample feeds
// both the lookup and the rewrite test, so a change to it alters what both expect. It mixes CRLF
// and LF line ends. The two disk tests each use a fixed folder under the system's temporary
// directory.
const char* kSample =
    "; catalogue\r\n"
    "[Brief]\r\n"
    "MaskCount = 3\r\n"
    "name=\"Round cells\"\r\n"
    "\r\n"
    "[mask1,pat1,layer1]\n"
    "HorzFactor=0.5\n"
    "VertFactor=1,25\n"
    "hex=0x1F\n"
    "bad=12abc\n";

TEST(IniFile, ReadsCaseInsensitivelyWithDefaults) {
  const IniFile ini = IniFile::FromText(kSample);
  EXPECT_EQ(ini.ReadInteger("brief", "maskcount", 0), 3);
  EXPECT_EQ(ini.ReadInteger("BRIEF", "MASKCOUNT", 0), 3);
  EXPECT_EQ(ini.ReadString("brief", "name", ""), "Round cells");
  // Quotes around nothing: an empty value, not the default.
  EXPECT_EQ(IniFile::FromText("[s]\nk=\"\"\n").ReadString("s", "k", "dflt"), "");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("MASK1,PAT1,LAYER1", "horzfactor", 1.0), 0.5);
  // The sample holds 1,25: a decimal comma reads like a point.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("mask1,pat1,layer1", "VertFactor", 1.0), 1.25);
  // 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(ini.ReadInteger("mask1,pat1,layer1", "hex", 0), 31);
  // Missing sections, keys and unreadable numbers give the default.
  EXPECT_EQ(ini.ReadInteger("mask1,pat1,layer1", "bad", -4), -4);
  // The leading 12 of 12abc is not taken; the whole text has to be a number.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("mask1,pat1,layer1", "bad", 1.0), 1.0);
  EXPECT_EQ(ini.ReadInteger("mask2", "patterncount", 7), 7);
  EXPECT_EQ(ini.ReadString("brief", "nothing", "dflt"), "dflt");
  EXPECT_TRUE(ini.SectionExists("MASK1,PAT1,LAYER1"));
  EXPECT_FALSE(ini.ValueExists("brief", "nothing"));
  // Keys come back in file order and as spelled there, though lookups ignore case.
  EXPECT_EQ(ini.Keys("brief"), (std::vector<std::string>{"MaskCount", "name"}));
}

// Lines starting with ';' or '#' are comments, also when they hold '='.
TEST(IniFile, CommentLinesAreNoKeys) {
  // The third comment is indented, so leading spaces must not turn it into a key.
  const IniFile ini = IniFile::FromText("[s]\n# k=1\n#k=2\n  ; k=3\nk=4\n");
  EXPECT_EQ(ini.ReadInteger("s", "k", 0), 4);
  EXPECT_EQ(ini.Keys("s"), std::vector<std::string>{"k"});
  EXPECT_FALSE(ini.ValueExists("s", "#k"));
}

TEST(IniFile, RewriteKeepsEverythingElseInOrder) {
  IniFile ini = IniFile::FromText(kSample);
  // The line keeps its spelling MaskCount but loses the spaces around '='.
  ini.WriteInteger("brief", "MASKCOUNT", 4);
  // A new key goes after the section's last key, before the blank line.
  ini.WriteString("brief", "added", "x");
  ini.WriteFloat("new section", "f", 2.5);
  // Lines that ended in LF come out with CRLF, while untouched values keep their quotes and
  // decimal comma.
  EXPECT_EQ(ini.ToText(),
            "; catalogue\r\n"
            "[Brief]\r\n"
            "MaskCount=4\r\n"
            "name=\"Round cells\"\r\n"
            "added=x\r\n"
            "\r\n"
            "[mask1,pat1,layer1]\r\n"
            "HorzFactor=0.5\r\n"
            "VertFactor=1,25\r\n"
            "hex=0x1F\r\n"
            "bad=12abc\r\n"
            "[new section]\r\n"
            "f=2.5\r\n");
}

TEST(IniFile, SavesAndReadsBackFromDisk) {
  const auto dir = std::filesystem::temp_directory_path() / "zb_ini_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "project.ini";
  // A file left by an interrupted run would make the check for no sections fail.
  std::filesystem::remove(file);
  IniFile missing(file);
  EXPECT_TRUE(missing.Sections().empty());
  missing.WriteString("Project", "Name", "beach");
  missing.WriteInteger("Project", "Stage", -2);
  missing.Save();
  // A second object, so the values come from the disk and not from the memory of the first.
  const IniFile back(file);
  EXPECT_EQ(back.ReadString("project", "name", ""), "beach");
  EXPECT_EQ(back.ReadInteger("project", "stage", 0), -2);
  std::filesystem::remove_all(dir);
}

// A settings file of exactly its size limit is read; one byte more is
// refused before it is read.
TEST(IniFile, ASettingsFileOfItsSizeLimitIsReadAndOneByteMoreRefused) {
  const auto dir = std::filesystem::temp_directory_path() / "zb_ini_limit_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "big.ini";
  const std::string head = "[s]\nk=v\n";
  {
    std::ofstream out(file, std::ios::binary);
    // The head is 8 bytes, so limit - 8 newlines fill the file exactly without adding keys.
    out << head << std::string(kMaxSettingsFileBytes - head.size(), '\n');
  }
  ASSERT_EQ(std::filesystem::file_size(file), kMaxSettingsFileBytes);
  EXPECT_EQ(IniFile(file).ReadString("s", "k", ""), "v");
  std::ofstream(file, std::ios::binary | std::ios::app) << '\n';
  try {
    // Braces are needed: with parentheses this would declare a variable named file.
    IniFile{file};
    ADD_FAILURE() << "a settings file beyond the limit was read";
  } catch (const std::runtime_error& e) {
    // File system errors are runtime_errors too, so the text tells the size refusal apart.
    EXPECT_NE(std::string(e.what()).find("more than the " + std::to_string(kMaxSettingsFileBytes)), std::string::npos)
        << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zb
