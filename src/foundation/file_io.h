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

namespace zb {

// The whole file; "Cannot open file " + path when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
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
