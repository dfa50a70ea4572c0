// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the windows and reports show them.
#pragma once

#include <string>

namespace zb {

// FormatFloat with a fixed number of decimals ("0.00": 2, "0.0000": 4):
// the value rounded half away from zero on its 18 significant decimal
// digits ("1.33", "0.13" for 0.125).
std::string FormatFixed(long double value, int decimals);

}  // namespace zb
