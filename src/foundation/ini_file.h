// SPDX-License-Identifier: GPL-3.0-or-later
// Ini files: [section] and key=value lines. Section and key names compare
// case-insensitively; every read names a default for a missing or unreadable
// value. Writing a value keeps every other section, key, comment and their
// order, so a file can be rewritten in place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

class IniFile {
 public:
  IniFile() = default;
  // Reads `path` when it exists; a missing file gives an empty ini whose
  // Save creates it.
  explicit IniFile(const std::filesystem::path& path);

  static IniFile FromText(std::string_view text);

  const std::filesystem::path& Path() const { return path_; }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Decimal, or hexadecimal written 0x.. or $..; anything else gives `def`.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // Accepts '.' or ',' as the decimal separator.
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

  // The whole file, lines ended by CR LF.
  std::string ToText() const;
  // Writes the file to `path` (or to the path it was read from).
  void Save(const std::filesystem::path& path) const;
  void Save() const { Save(path_); }

 private:
  struct Line {
    std::string text;  // the line as read (comments, blank lines, oddities)
    std::string key;   // non-empty for key=value lines
    std::string value;
  };
  struct Section {
    std::string name;  // empty for lines before the first section header
    std::vector<Line> lines;
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::filesystem::path path_;
  std::vector<Section> sections_;
};

}  // namespace zb
