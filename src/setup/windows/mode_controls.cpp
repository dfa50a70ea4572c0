// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/windows/mode_controls.h"
