// SPDX-License-Identifier: GPL-3.0-or-later
// The start of zorbel: the start-up routine (random seed, program folder,
// the shared objects, the curve defaults and the catalogue of cell shapes),
// then the main window, then the other windows, hidden, in their fixed
// order. Every window lives until the program ends.
#pragma once

#include <filesystem>
#include <memory>

#include "app/windows/zorbel_app.h"

namespace zb {

class ZorbelDialogs;

// Seeds the random generator from the clock, sets ProgramDir, starts the
// shared objects empty, reads the curve defaults into the program-wide
// point sets and opens the catalogue when it exists. Nothing missing is an
// error.
void RunStartupRoutine(TZorbelApp& app, const std::filesystem::path& programDir);

// Creates the secondary windows, hidden, owned by the main window, in the
// order the program builds them, and connects what each window announces to
// the windows that listen. app.MainWindow must exist.
void CreateWindows(TZorbelApp& app);

// The running program: the application object and its windows.
class TZorbelProgram {
 public:
  TZorbelProgram(const std::filesystem::path& programDir, ZorbelDialogs& dialogs);
  ~TZorbelProgram();
  TZorbelProgram(const TZorbelProgram&) = delete;
  TZorbelProgram& operator=(const TZorbelProgram&) = delete;

  TZorbelApp App;
  TForm1& MainWindow() { return *main_; }

 private:
  std::unique_ptr<TForm1> main_;
};

}  // namespace zb
