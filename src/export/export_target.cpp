// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_target.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "export/mosaic_export.h"
#include "foundation/file_io.h"

namespace fs = std::filesystem;

namespace zb {

// Looks after the place an export writes to and words its failures. An export first has its target
// checked, which raises the reason it cannot be written, then clears leftovers of dead processes,
// and only then makes its own temporary file. The error helper works on text alone, and the three
// functions share no state.
void CheckPictureTarget(const fs::path& file) {
  const std::string name = file.string();
  struct stat st {};
  // stat follows links, so a link is judged by what it points to. When it fails, as for a new
  // file, only the folder is checked.
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw ExportError("Cannot write file " + name + ": it is a folder");
    if (!S_ISREG(st.st_mode)) throw ExportError("Cannot write file " + name + ": it is not a regular file");
    // A file nobody may write is protected also from a program run by root.
    if (::access(file.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)
      throw ExportError("Cannot write file " + name + ": the file is read-only");
  }
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw ExportError("Cannot write file " + name + ": no folder " + folder.string());
  if (!FolderIsWritable(folder))
    throw ExportError("Cannot write file " + name + ": the folder " + folder.string() + " cannot be written");
}

std::vector<std::string> RemoveDeadExportLeftovers(const fs::path& target) {
  const std::string prefix = target.filename().string() + ".tmp-";
  std::vector<std::string> removed;
  // Without a file name the prefix would be just ".tmp-" and could match entries of other targets.
  if (target.filename().empty()) return removed;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // PID-N-N, as TemporaryBeside names them.
    const std::string tail = name.substr(prefix.size());
    int dashes = 0;
    bool digits = !tail.empty() && tail.front() != '-' && tail.back() != '-';
    // "4711-0-2" passes, while "4711--2" fails at its second dash. Reading tail[i - 1] is in range
    // because a leading dash was ruled out above.
    for (std::size_t i = 0; digits && i < tail.size(); ++i) {
      if (tail[i] == '-') digits = ++dashes <= 2 && tail[i - 1] != '-';
      else digits = tail[i] >= '0' && tail[i] <= '9';
    }
    if (!digits || dashes != 2) continue;
    const long pid = std::strtol(tail.c_str(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it gone:
    // EPERM means it runs under another user. PID 0 would address the caller's own process group.
    if (pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code gone;
    fs::remove_all(it->path(), gone);  // a link is removed, not followed
    if (!gone) removed.push_back(name);
  }
  // Directory order is unspecified, so sorting gives a steady result.
  std::sort(removed.begin(), removed.end());
  return removed;
}

std::string OneLineVipsError(const std::string& chain) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < chain.size();) {
    std::size_t end = chain.find('\n', at);
    if (end == std::string::npos) end = chain.size();
    std::string line = chain.substr(at, end - at);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty()) return {};
  // The order of the codes decides, not that of the lines: a full disk named in the last line wins
  // over an I/O error in the first.
  for (const int err : {ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EIO}) {
    const std::string reason = std::strerror(err);
    for (const std::string& line : lines)
      if (line.find(reason) != std::string::npos) return reason;
  }
  return lines.front();
}

}  // namespace zb
