// SPDX-License-Identifier: GPL-3.0-or-later
#include "project_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "foundation/file_io.h"

namespace fs = std::filesystem;

namespace zb {
namespace {

// Hands out one shared lock object per project folder. The registry maps a folder's normalized
// path to a weak pointer, and this mutex guards every use of it. Acquire looks there first because
// flock works per open file: a second open in the same process would be refused by the process's
// own lock. The destructor drops the expired entry and closes the descriptor, which frees the
// folder for other processes.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// The locks this process holds, by folder.
std::map<std::string, std::weak_ptr<TProjectLock>>& Registry() {
  // The pointers are weak so that the registry does not keep a lock alive after its last holder is
  // gone.
  static std::map<std::string, std::weak_ptr<TProjectLock>> r;
  return r;
}

// Different spellings of a folder must give one key, so links and dot steps are resolved; on an
// error the path is used as given, just tidied.
std::string KeyOf(const fs::path& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return (ec ? folder : p).lexically_normal().string();
}

std::string ThisProgram() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  return name.empty() ? "a program" : name;
}

// The holder as the lock file says: "PROGRAM (process PID)".
std::string HolderOf(int fd) {
  char text[256] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string s(text, n > 0 ? std::size_t(n) : 0);
  // For "4711 editor\n" the space is at 4 and the line end at 11, giving "editor (process 4711)".
  // An empty file, as between the holder's truncation and its write, has neither mark and gets the
  // general answer.
  const std::size_t space = s.find(' ');
  const std::size_t end = s.find('\n');
  if (space == std::string::npos || end == std::string::npos || space > end) return "another program";
  const std::string pid = s.substr(0, space), program = s.substr(space + 1, end - space - 1);
  return program + " (process " + pid + ")";
}

}  // namespace

std::shared_ptr<TProjectLock> TProjectLock::Acquire(const fs::path& folder) {
  const std::string key = KeyOf(folder);
  std::lock_guard guard(RegistryMutex());
  if (std::shared_ptr<TProjectLock> held = Registry()[key].lock()) return held;

  const fs::path file = folder / kProjectLockFile;
  const auto refuse = [&](const std::string& why) {
    throw TProjectBusy("The project " + folder.string() + " has no usable lock file: " + file.string() + " " +
                       why);
  };
  // Never through a link: the lock file is a plain file of the folder.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  int err = errno;
  if (fd < 0 && err != ELOOP) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno != ENOENT) err = errno;
  }
  if (fd < 0) {
    if (err == ELOOP) refuse("is a symbolic link");
    // Read-only media: nobody writes there, so there is nothing to lock.
    const bool readOnly = (err == EROFS || err == EACCES || err == EPERM) && !FolderIsWritable(folder);
    if (!readOnly) refuse(std::string("cannot be opened: ") + std::strerror(err));
  }
  struct stat st {};
  if (fd >= 0) {
    std::string why;
    if (::fstat(fd, &st) != 0) why = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "is not a regular file";
    // A second name of the file elsewhere would be written through.
    else if (st.st_nlink != 1) why = "has other names (a hard link)";
    if (!why.empty()) {
      ::close(fd);
      refuse(why);
    }
  }
  if (fd >= 0) {
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      const std::string holder = HolderOf(fd);
      ::close(fd);
      throw TProjectBusy("The project " + folder.string() + " is in use by " + holder);
    }
    // Who holds it now, for the next one who asks; not written again when
    // it says so already, and only into a file of this user's.
    const std::string text = std::to_string(::getpid()) + " " + ThisProgram() + "\n";
    char old[256] = {};
    const ssize_t got = ::pread(fd, old, sizeof old, 0);
    if (st.st_uid == ::geteuid() &&
        (got != ssize_t(text.size()) || text.compare(0, text.size(), old, text.size()) != 0))
      if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
      }
  }
  std::shared_ptr<TProjectLock> lock(new TProjectLock(folder, fd));
  Registry()[key] = lock;
  return lock;
}

TProjectLock::~TProjectLock() {
  {
    std::lock_guard guard(RegistryMutex());
    auto it = Registry().find(KeyOf(folder_));
    // The key may already belong to a newer lock, so a live entry is left alone.
    if (it != Registry().end() && it->second.expired()) Registry().erase(it);
  }
  // Closing the file releases the lock; the file stays for the next holder.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zb
