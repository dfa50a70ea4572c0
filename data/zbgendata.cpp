// SPDX-License-Identifier: GPL-3.0-or-later
// zbgendata: writes the configuration that ships beside the programs.
//
//   zbgendata <program folder> <data source folder> [photos per library]

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "generate_config.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: zbgendata <program folder> <data source folder> [photos per library]\n";
    return 2;
  }
  zb::TShippedConfigOptions options;
  if (argc == 4) {
    options.PhotosPerLibrary = std::atoi(argv[3]);
    if (options.PhotosPerLibrary < 1) {
      std::cerr << "zbgendata: photos per library must be a positive number\n";
      return 2;
    }
  }
  try {
    zb::GenerateShippedConfig(argv[1], argv[2], options);
  } catch (const std::exception& e) {
    std::cerr << "zbgendata: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
