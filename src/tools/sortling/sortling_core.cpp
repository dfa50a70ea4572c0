// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/sortling/sortling_core.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/file_io.h"
#include "imaging/pixel_ops.h"
#include "tools/common/picture_folder.h"

namespace zb::sortling {

namespace fs = std::filesystem;

// Decides the class folder and name of a picture and copies it there. The aspect ratio becomes a
// truncated percentage, which picks the folder. MakeClassFolders runs first, so that the folder
// stands before CopyIfAbsent writes into it. File failures leave as filesystem_error with the path
// concerned.
std::int64_t AspectPercent(double ratio) {
  // The double ratio is widened and multiplied in long double (64-bit
  // mantissa), so 0.29999999999999998 * 100 stays below 30.
  const long double product = static_cast<long double>(ratio) * 100.0L;
  return static_cast<std::int64_t>(product);
}

std::string_view AspectClassFolder(std::int64_t percent) {
  // The tests run upwards, so each needs only its upper bound. A picture of 1600 x 1200 has ratio
  // 1.333, percentage 133, and passes 120 to stop at "4x3"; 1920 x 1080 gives 177, "fat".
  if (percent < 30) return kOtherClass;
  if (percent <= 50) return "thin";
  if (percent <= 70) return "2x3";
  if (percent <= 80) return "3x4";
  if (percent <= 120) return "1x1";
  if (percent <= 140) return "4x3";
  if (percent <= 160) return "3x2";
  if (percent <= 400) return "fat";
  return kOtherClass;
}

std::string_view AspectClassOf(const TBitmap24& picture) {
  return AspectClassFolder(AspectPercent(AspectRatio(picture)));
}

void MakeClassFolders(const fs::path& outputFolder) {
  fs::create_directories(outputFolder);
  for (std::string_view folder : kClassFolders) fs::create_directories(outputFolder / folder);
}

fs::path TargetName(const fs::path& source, int line, bool digitalId) {
  const std::string name = source.filename().native();
  if (!digitalId) return name;
  return std::to_string(line) + FileNameExtension(name);
}

void WriteDebugName(const fs::path& outputFolder, const fs::path& name) {
  const fs::path file = outputFolder / kDebugFileName;
  try {
    WriteFileBytes(file, name.native());
  } catch (const std::runtime_error&) {
    throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
  }
}

bool CopyIfAbsent(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as present. This early
  // test spares a useless copy; CommitIfAbsent covers a name that appears meanwhile.
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  std::ifstream in(source, std::ios::binary);
  if (!in)
    throw fs::filesystem_error("cannot open", source, std::make_error_code(std::errc::io_error));
  try {
    // Copied under a temporary name first, so that a copy cut short never
    // stands under the picture's name.
    TSafeFileWriter out(target);
    std::vector<char> buffer(std::size_t(1) << 20);
    while (in) {
      in.read(buffer.data(), std::streamsize(buffer.size()));
      // The last read fails at the end of the file but still delivers its bytes: 1.5 MiB arrives
      // as 1048576 and then 524288.
      out.Write(buffer.data(), std::size_t(in.gcount()));
    }
    if (in.bad())
      throw fs::filesystem_error("cannot read", source, std::make_error_code(std::errc::io_error));
    return out.CommitIfAbsent();
  } catch (const fs::filesystem_error&) {
    // filesystem_error derives from runtime_error, so without this handler a read failure would be
    // reported as "cannot write".
    throw;
  } catch (const std::runtime_error&) {
    throw fs::filesystem_error("cannot write", target, std::make_error_code(std::errc::io_error));
  }
}

}  // namespace zb::sortling
