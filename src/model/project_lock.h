// SPDX-License-Identifier: GPL-3.0-or-later
// One program at a time writes a project: the lock of a project folder, an
// advisory lock (flock) on the file "project.lock" in it. The lock is
// released when its last holder in this process lets go, and by the system
// when the process ends however it ends, so a kill never leaves a project
// locked. The file names the holding process, so that another program can
// say who has the project.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace zb {

// Another process holds the project: "The project PATH is in use by
// PROGRAM (process PID)".
class TProjectBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TProjectLock {
 public:
  // The lock of `folder` for this process. Holders in one process share it.
  // Raises TProjectBusy when another process holds it, and when the lock
  // file cannot serve: a link, another name of a file elsewhere (a hard
  // link), no regular file, or a file that cannot be opened. In a folder
  // where the lock file can be neither made nor opened for want of
  // permission (read-only media) the answer is a lock that holds nothing,
  // since nobody can write there. The holder is written only into a lock
  // file of this user's.
  static std::shared_ptr<TProjectLock> Acquire(const std::filesystem::path& folder);

  ~TProjectLock();
  TProjectLock(const TProjectLock&) = delete;
  TProjectLock& operator=(const TProjectLock&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  TProjectLock(std::filesystem::path folder, int fd) : folder_(std::move(folder)), fd_(fd) {}

  std::filesystem::path folder_;
  int fd_ = -1;
};

// Name of the lock file in a project folder.
inline constexpr const char* kProjectLockFile = "project.lock";

}  // namespace zb
