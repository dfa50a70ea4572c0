// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and writing for the files the core keeps (settings,
// layouts, indexes, lists, pictures). Failures raise std::runtime_error
// naming the file.
//
// Every file is replaced safely: its bytes go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the old file. A kill
// or a full disk at any moment therefore leaves the old file or the new one,
// never a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zb {

// How large a file of each kind the programs read may be. Every read checks
// the size before anything is allocated, so a huge or sparse file cannot
// take the memory.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t(4) << 20;  // ini, curves
inline constexpr std::uint64_t kMaxListFileBytes = std::uint64_t(64) << 20;     // photo lists

// A file opened for reading: only a regular file, opened without blocking
// (a named pipe or a device under a file's name is refused at once instead
// of hanging the program), and only when it holds at most `maxBytes`.
// Failures raise std::runtime_error: "Cannot open file " + path, followed by
// the reason in brackets when the file exists but is not fit to read.
class TInputFile {
 public:
  TInputFile(const std::filesystem::path& file, std::uint64_t maxBytes);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // The size the file had when it was opened.
  std::uint64_t Size() const { return size_; }
  // Up to `size` bytes; fewer only at the end of the file.
  std::size_t Read(void* data, std::size_t size);
  // Exactly `size` bytes, or "Cannot read file " + path.
  void ReadExactly(void* data, std::size_t size);
  // The rest of the file, at most the size it had when opened.
  std::string ReadAll();

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// Whether `file` names something that is there (a file, a folder, a pipe...).
bool PathExists(const std::filesystem::path& file);

// The whole file, refused when it holds more than `maxBytes` (see
// TInputFile); "Cannot open file " + path when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file,
                          std::uint64_t maxBytes = kMaxListFileBytes);
// Replaces the file with `bytes` through a TSafeFileWriter; "Cannot write
// file " + path when that fails, the old file then being unchanged.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

// Writes one file in pieces into a temporary file beside it ("name.tmp-..."),
// which Commit flushes to disk and renames over the target. A writer that is
// destroyed without Commit removes its temporary file and leaves the target
// as it was. A file that is replaced keeps its permission bits; a new one
// gets the usual ones (0666 less the umask).
class TSafeFileWriter {
 public:
  explicit TSafeFileWriter(std::filesystem::path target);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes, syncs and renames; the writer is finished afterwards.
  void Commit();
  // As Commit, but never replaces anything: when the target exists by now
  // the temporary file is dropped and the answer is false.
  bool CommitIfAbsent();

  const std::filesystem::path& Target() const { return target_; }

 private:
  [[noreturn]] void Fail(int err);
  void FlushAndClose();
  void Discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool done_ = false;
};

// Whether a file could be created in `folder` now: a probe file is made and
// removed again. False for a missing folder.
bool FolderIsWritable(const std::filesystem::path& folder);

// Removes what interrupted safe writes left in `folder`: the temporary files
// "name.tmp-PID-N-N" of TSafeFileWriter. Only for a folder no other program
// writes at the same time (a project under its lock). Returns the names
// removed, in name order.
std::vector<std::string> RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

// For fuzzing, which rewrites a project thousands of times a minute: off,
// files are still replaced by a rename but not synced to disk first.
void SyncFilesToDiskForTesting(bool sync);

// For tests of interrupted saves: after `bytes` bytes have gone through safe
// writers into files named `fileName` (any file when empty), the next write
// stops exactly there and `action` runs once; it may end the process (a
// kill) or return, in which case the write fails as on a full disk. An empty
// action clears the interruption.
void InterruptWritesForTesting(const std::string& fileName, std::uint64_t bytes,
                               std::function<void()> action);

}  // namespace zb
