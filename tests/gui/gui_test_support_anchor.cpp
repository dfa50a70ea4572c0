// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the window tests live in gui_test_support.h.
#include "gui_test_support.h"
