// The Intermediate mode window (Tfinter): the Beginner's road with the
// render parameters exposed, multipage output and the curves edited in the
// point editor.
#pragma once

#include "setup/windows/mode_window.h"

namespace zb {

class Tfinter final : public TModeWindow {
  Q_OBJECT
 public:
  explicit Tfinter(TZorbelApp& app, QWidget* parent = nullptr);

  TModeOptions GatherOptions() override;

  // The mode chooser prepares the window only until it has succeeded once.
  bool Prepared = false;

  QCheckBox *cbhf, *cbvf;
  QPushButton *Button1, *Button3;
};

}  // namespace zb
