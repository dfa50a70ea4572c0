// SPDX-License-Identifier: GPL-3.0-or-later
// What a long core operation reports while it runs. Every call happens on
// the thread that started the operation, after each item; a window updates
// its progress bar and processes pending events, the command line prints.
#pragma once

#include <cstdint>
#include <string>

namespace zb {

class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void Progress(int /*percent*/) {}
  // A stage of the operation begins ("Indexing photos") that counts `steps`
  // items; Step then tells how many of them are done. A window shows the
  // percentage only; the command line shows the stage and its count.
  virtual void Stage(const std::string& /*name*/, std::int64_t /*steps*/) {}
  virtual void Step(std::int64_t /*done*/) {}
  virtual void Log(const std::string& /*line*/) {}
  // Lets the user interface process pending events.
  virtual void Yield() {}
  // The small label of the current job ("Done Images: ...").
  virtual void ShowJobLabel(bool /*visible*/) {}
  virtual bool JobLabelVisible() const { return false; }
  virtual void SetJobLabel(const std::string& /*text*/) {}
};

// Reports nothing.
inline TProgress& NoProgress() {
  static TProgress none;
  return none;
}

}  // namespace zb
