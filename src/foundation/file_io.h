// Whole-file reading and writing for the files the core keeps (settings,
// layouts, indexes, lists). Failures raise std::runtime_error naming the file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zb {

// The whole file; "Cannot open file " + path when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);
// Replaces the file with `bytes` in one piece; "Cannot write file " + path
// when that fails.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace zb
