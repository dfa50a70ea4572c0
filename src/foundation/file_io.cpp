// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace zb {
namespace {

// The one pending interruption, shared by all writers in the process. Write counts `remaining`
// down across every matching file and disarms it when it fires. There is no lock around it.
struct Interruption {
  bool armed = false;
  std::string fileName;
  std::uint64_t remaining = 0;
  std::function<void()> action;
};
Interruption& TestInterruption() {
  static Interruption i;
  return i;
}

// Hands out a reference so that SyncFilesToDiskForTesting can set the same flag that FlushAndClose
// and SyncFolder read.
bool& SyncToDisk() {
  static bool sync = true;
  return sync;
}

// A name for a temporary file beside `target` that no other writer of this
// or another process picks at the same time.
fs::path TemporaryNameFor(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  // One generator for each thread, since std::mt19937 must not be used by two threads at once
  // without a lock.
  thread_local std::mt19937 random(std::random_device{}());
  // Gives names like "a.ini.tmp-812-0-40517". The process id separates processes, the counter
  // separates writers within one, and the random number helps against a leftover of an earlier
  // process with the same id. RemoveLeftoverTemporaryFiles parses this form, so the two must
  // change together.
  const std::string name = target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter++) + "-" + std::to_string(random() % 100000);
  return target.parent_path() / name;
}

// Syncs the folder itself, so the rename is on disk as well; a folder that
// cannot be opened or synced (some file systems) is no error.
void SyncFolder(const fs::path& folder) {
  if (!SyncToDisk()) return;
  // A target without a folder, such as "a.ini", has an empty parent path, which stands for the
  // current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TInputFile::TInputFile(const fs::path& file, std::uint64_t maxBytes) : file_(file) {
  // Closes the descriptor itself, because the destructor does not run when a constructor throws.
  // Callers turn errno into text first, before the close can change it.
  const auto fail = [&](const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("Cannot open file " + file_.string() + (why.empty() ? "" : " (" + why + ")"));
  };
  // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
  fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) fail(errno == ENOENT ? "" : std::strerror(errno));
  // Type and size are asked of the open descriptor, not of the path, so they describe the very
  // file that will be read even if the name is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) fail("not a regular file");
  size_ = std::uint64_t(st.st_size);
  // A file of exactly maxBytes is still accepted.
  if (size_ > maxBytes)
    fail(std::to_string(size_) + " bytes, more than the " + std::to_string(maxBytes) +
         " such a file may hold");
}

TInputFile::~TInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TInputFile::Read(void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  std::size_t got = 0;
  // read may deliver less than was asked for before the end of the file, so it is repeated until
  // the buffer is full or it returns 0. A call broken off by a signal is simply made again.
  while (got < size) {
    const ssize_t n = ::read(fd_, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("Cannot read file " + file_.string() + " (" + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  return got;
}

void TInputFile::ReadExactly(void* data, std::size_t size) {
  if (Read(data, size) != size) throw std::runtime_error("Cannot read file " + file_.string());
}

std::string TInputFile::ReadAll() {
  // A file that grows while it is read is cut at the size it was opened
  // with, which was checked against the limit.
  std::string bytes(std::size_t(size_), '\0');
  // Read returns less when the file has shrunk or part of it was read before; the resize then cuts
  // off the unused zero bytes.
  bytes.resize(Read(bytes.data(), bytes.size()));
  return bytes;
}

bool PathExists(const fs::path& file) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link that points nowhere still counts as there.
  return ::lstat(file.c_str(), &st) == 0;
}

std::string ReadFileBytes(const fs::path& file, std::uint64_t maxBytes) {
  return TInputFile(file, maxBytes).ReadAll();
}

void WriteFileBytes(const fs::path& file, std::string_view bytes) {
  TSafeFileWriter out(file);
  out.Write(bytes);
  out.Commit();
}

TSafeFileWriter::TSafeFileWriter(fs::path target) : target_(std::move(target)) {
  mode_t mode = 0666;  // less the umask, applied by open
  struct stat st {};
  const bool replacing = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temp_ = TemporaryNameFor(target_);
    // O_EXCL refuses a name that exists, so the writer never opens a file of someone else's. A
    // taken name leads to another try with a fresh one, up to 102 in all (attempts 0 to 101);
    // other errors end the loop at once.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      const int err = errno;
      // Cleared before Fail, whose Discard would otherwise unlink a file this writer did not
      // create.
      temp_.clear();
      Fail(err);
    }
  }
  // Set separately because the umask cuts the mode given to open: with a umask of 022, a
  // group-writable 0664 would come out as 0644.
  if (replacing) ::fchmod(fd_, st.st_mode & 07777);
}

TSafeFileWriter::~TSafeFileWriter() {
  if (!done_) Discard();
}

// Resets both members, so calling it again does nothing. Commit and Fail rely on fd_ and temp_
// telling what is still left to clean up.
void TSafeFileWriter::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// Takes the error as a value because the close and unlink in Discard may overwrite errno.
void TSafeFileWriter::Fail(int err) {
  Discard();
  done_ = true;  // nothing left to clean up
  throw std::runtime_error("Cannot write file " + target_.string() + " (" + std::strerror(err) +
                           ")");
}

void TSafeFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0) throw std::logic_error("TSafeFileWriter used after Commit");
  const char* p = static_cast<const char*>(data);
  Interruption& test = TestInterruption();
  const bool counted =
      test.armed && (test.fileName.empty() || test.fileName == target_.filename().string());
  std::size_t allowed = size;
  // With 10 bytes remaining and 25 to write, 10 go out and 15 stay in `size`, which triggers the
  // block below. A write that uses up the remainder exactly still succeeds; the next non-empty one
  // is stopped.
  if (counted) allowed = std::size_t(std::min<std::uint64_t>(size, test.remaining));
  while (allowed > 0) {
    const ssize_t n = ::write(fd_, p, allowed);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    p += n;
    allowed -= std::size_t(n);
    size -= std::size_t(n);
    if (counted) test.remaining -= std::uint64_t(n);
  }
  if (size > 0) {  // only an armed interruption stops a write short
    // The action is taken out and the interruption disarmed before it runs, so files the action
    // writes itself are not interrupted.
    const std::function<void()> action = std::exchange(test.action, {});
    test.armed = false;
    if (action) action();
    Fail(ENOSPC);
  }
}

void TSafeFileWriter::FlushAndClose() {
  if (fd_ < 0) throw std::logic_error("TSafeFileWriter used after Commit");
  // The data must be on disk before the rename; otherwise a power cut could leave the new name on
  // a file whose bytes never arrived.
  while (SyncToDisk() && ::fsync(fd_) != 0)
    if (errno != EINTR) Fail(errno);
  const int closed = ::close(fd_);
  // Cleared even when close failed, so Discard does not close the same number twice.
  fd_ = -1;
  if (closed != 0) Fail(errno);
}

void TSafeFileWriter::Commit() {
  FlushAndClose();
  // temp_ is still set at this point, so a failed rename removes the temporary file through Fail.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  temp_.clear();
  done_ = true;
  SyncFolder(target_.parent_path());
}

bool TSafeFileWriter::CommitIfAbsent() {
  FlushAndClose();
  // A hard link is made only when the name is free, in one step.
  if (::link(temp_.c_str(), target_.c_str()) != 0) {
    // Saved first, since Discard may change errno. Only a taken name is an answer; other errors
    // are raised.
    const int err = errno;
    if (err != EEXIST) Fail(err);
    Discard();
    done_ = true;
    return false;
  }
  ::unlink(temp_.c_str());
  temp_.clear();
  done_ = true;
  SyncFolder(target_.parent_path());
  return true;
}

bool FolderIsWritable(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  // The probe's name has the temporary form too, so one left by a killed process is found by
  // RemoveLeftoverTemporaryFiles.
  const fs::path probe = TemporaryNameFor(folder / ".zorbel-write-test");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::vector<std::string> RemoveLeftoverTemporaryFiles(const fs::path& folder) {
  // The name TemporaryNameFor makes: ".tmp-" and three numbers.
  const auto isTemporary = [](const std::string& name) {
    // The last ".tmp-" counts, and something must stand before it, as a temporary name begins with
    // its target's name.
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return false;
    int numbers = 0;
    bool digit = false;
    // Runs one step past the end so the last number is closed like those followed by '-'.
    // "a.ini.tmp-812-0-77" counts three; "a.tmp-1--2" fails on the empty number.
    for (std::size_t i = at + 5; i <= name.size(); ++i) {
      if (i == name.size() || name[i] == '-') {
        if (!digit) return false;
        ++numbers;
        digit = false;
      } else if (name[i] >= '0' && name[i] <= '9') {
        digit = true;
      } else {
        return false;
      }
    }
    return numbers == 3;
  };
  std::vector<std::string> removed;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    // The type is that of the entry itself, so links and folders with such a name stay. A file
    // that cannot be unlinked is left out of the result.
    if (isTemporary(name) && it->symlink_status(typeError).type() == fs::file_type::regular &&
        ::unlink(it->path().c_str()) == 0)
      removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

void SyncFilesToDiskForTesting(bool sync) { SyncToDisk() = sync; }

void InterruptWritesForTesting(const std::string& fileName, std::uint64_t bytes,
                               std::function<void()> action) {
  Interruption& test = TestInterruption();
  test.armed = bool(action);
  test.fileName = fileName;
  test.remaining = bytes;
  test.action = std::move(action);
}

}  // namespace zb
