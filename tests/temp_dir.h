// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder below the system's temporary folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace zb::testing {

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "zb_";
    if (info) {
      name += info->test_suite_name();
      name += '_';
      name += info->name();
    }
    name += '_';
    name += std::to_string(std::random_device{}());
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes `text` to a file below the folder, creating its parent folders.
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// The whole content of a file (empty when there is none).
inline std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// No test program may touch the user's own signature cache: every program
// that includes this header keeps it in a folder of its own under the
// temporary folder, removed when the program ends.
inline const bool kPrivateCacheHome = [] {
  const std::string home = (std::filesystem::temp_directory_path() /
                            ("zb_test_cache_" + std::to_string(getpid())))
                               .string();
  setenv("XDG_CACHE_HOME", home.c_str(), 1);
  // Removed at exit by the folder name, which outlives every static object.
  static char folder[4096];
  home.copy(folder, sizeof folder - 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
  });
  return true;
}();

}  // namespace zb::testing
