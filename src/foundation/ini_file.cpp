// SPDX-License-Identifier: GPL-3.0-or-later
#include "ini_file.h"
#include "foundation/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace zb {
namespace {

// Compares byte by byte without regard to case. tolower is only defined for unsigned char values
// and EOF, hence the casts.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The result is a view into the text passed in and is valid only as long as that text; callers
// copy it when they keep it.
std::string_view Trim(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Removes one matching pair only: "'a'" inside double quotes keeps its single quotes, and a lone
// quote character stays as it is.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') ||
                        (v.front() == '\'' && v.back() == '\'')))
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

IniFile::IniFile(const std::filesystem::path& path) : path_(path) {
  // A missing or unreadable file reads as an empty one; something under the
  // name that is not a settings file (a pipe, a device, a file of more than
  // kMaxSettingsFileBytes) is refused, since rewriting it would lose it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Leaves sections_ empty, without even the nameless section FromText makes; WriteString adds
  // sections as they are needed.
  if (fd < 0) return;
  ::close(fd);
  sections_ = FromText(ReadFileBytes(path, kMaxSettingsFileBytes)).sections_;
}

IniFile IniFile::FromText(std::string_view text) {
  IniFile ini;
  // Without this the byte order mark would stick to the first line, and a "[section]" there would
  // not begin with '['.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // A nameless section takes the lines ahead of the first header and ensures that back() below has
  // something to return.
  ini.sections_.push_back(Section{});
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // For a last line without a newline, end is the text's size, so pos passes it and the loop
    // stops.
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
      // The name ends at the first ']': "[ Main ] x" gives "Main". The header line itself is not
      // kept; ToText writes it anew from the name.
      ini.sections_.push_back(Section{std::string(Trim(t.substr(1, t.find(']') - 1))), {}});
      continue;
    }
    // The raw text is kept for every other line, so comments, blank lines and untouched keys come
    // out of ToText with their spacing and quotes.
    Line line{std::string(raw), {}, {}};
    const std::size_t eq = t.find('=');
    // Comments and lines without a name before '=' keep an empty key, which the lookups pass over.
    if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos &&
        eq > 0) {
      // The first '=' divides the line: "a = b=c" gives the key "a" and the value "b=c".
      line.key = std::string(Trim(t.substr(0, eq)));
      line.value = Unquote(Trim(t.substr(eq + 1)));
    }
    ini.sections_.back().lines.push_back(std::move(line));
  }
  return ini;
}

// The first section of a name wins; later ones with the same name are kept in the text but not
// reached by reads. The nameless section is never found.
const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (!s.name.empty() && SameName(s.name, name)) return &s;
  return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  // Casting const away is allowed here because this overload runs only on an object that is not
  // const.
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines)
    if (!l.key.empty() && SameName(l.key, key)) return &l;
  return nullptr;
}

bool IniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_)
    if (!s.name.empty()) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (!l.key.empty()) keys.push_back(l.key);
  return keys;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
  const Line* l = FindKey(section, key);
  return l ? l->value : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const Line* l = FindKey(section, key);
  if (!l) return def;
  std::string_view v = l->value;
  bool negative = false;
  // The sign is taken off by hand because it stands ahead of the base prefix, which from_chars
  // does not know: "-0x10" is read as 16 and then negated.
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  // At least one character must follow the prefix; a bare "0x" stays decimal, stops at the 'x' and
  // gives the default.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  } else if (v.size() > 1 && v[0] == '$') {
    base = 16;
    v.remove_prefix(1);
  }
  long long n = 0;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
  // The whole value has to be a number: "12px" leaves ptr at the 'p' and gives the default, as an
  // empty value does.
  if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return def;
  if (negative) n = -n;
  // Hexadecimal may use all 32 bits, decimal only the int range: "$FFFFFFFF" gives -1 through the
  // cast below, while "4294967295" gives the default.
  if (n < INT32_MIN || n > (base == 16 ? 0xFFFFFFFFLL : INT32_MAX)) return def;
  return static_cast<int>(static_cast<std::uint32_t>(n));
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const Line* l = FindKey(section, key);
  if (!l) return def;
  std::string v = l->value;
  // A comma counts as the decimal sign only when there is no point: "1,5" is 1.5, but "1,234.5"
  // keeps its comma, stops there and gives the default.
  if (v.find('.') == std::string::npos) std::replace(v.begin(), v.end(), ',', '.');
  double d = 0;
  const char* first = v.data();
  // from_chars takes a leading minus but no plus.
  if (!v.empty() && v.front() == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, v.data() + v.size(), d);
  // from_chars also reads "inf" and "nan", so the finite test is needed to give the default for
  // those.
  if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(d))
    return def;
  return d;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any number but 0 is true; words such as "true" are not numbers and give the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key,
                          std::string_view value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{std::string(section), {}});
    // Taken after push_back, which may move the sections to new memory.
    s = &sections_.back();
  }
  for (Line& l : s->lines)
    if (!l.key.empty() && SameName(l.key, key)) {
      l.value = std::string(value);
      // The line is rebuilt with the key's existing spelling, but spaces around '=' and quotes are
      // gone. This is the first matching line, the same one FindKey reads.
      l.text = l.key + "=" + l.value;
      return;
    }
  Line line{std::string(key) + "=" + std::string(value), std::string(key), std::string(value)};
  // New keys go after the last key of the section, ahead of trailing blank lines.
  auto at = s->lines.end();
  while (at != s->lines.begin() && Trim(std::prev(at)->text).empty()) --at;
  // A comment at the end counts as content, so the new key lands after it: "a=1", a comment and a
  // blank line become "a=1", the comment, the new key and the blank line.
  s->lines.insert(at, std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // to_chars gives the shortest text that reads back as the same number, with a point whatever the
  // locale, so ReadFloat returns exactly the value written.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  WriteString(section, key, std::string_view(buf, ec == std::errc() ? ptr - buf : 0));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Removes every line with this key in the section; if only the first went, a duplicate further
// down would come into effect.
void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (Section* s = FindSection(section))
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && SameName(l.key, key); });
}

// Takes out all sections of this name, not just the first. The nameless one is spared, so the
// lines ahead of the first header stay.
void IniFile::EraseSection(std::string_view section) {
  std::erase_if(sections_,
                [&](const Section& s) { return !s.name.empty() && SameName(s.name, section); });
}

// Each line ends in CR LF whatever the file used before, and a byte order mark dropped by FromText
// is not written back.
std::string IniFile::ToText() const {
  std::string out;
  for (const Section& s : sections_) {
    if (!s.name.empty()) out += "[" + s.name + "]\r\n";
    for (const Line& l : s.lines) out += l.text + "\r\n";
  }
  return out;
}

void IniFile::Save(const std::filesystem::path& path) const {
  WriteFileBytes(path, ToText());
}

}  // namespace zb
