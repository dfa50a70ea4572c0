// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// GCC 12 warns, falsely, of overlapping copies inside std::string's
// operators where it inlines them into this file (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace zb {

namespace {

// The decimal digits of the integer string `digits` plus one.
void Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::string FormatFixed(long double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  decimals = std::max(decimals, 0);
  // 18 significant digits d0.d1...d17 x 10^exponent.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
  const std::string mantissa = std::string(1, buf[0]) + std::string(buf + 2, 17);
  const int exponent = std::atoi(std::strchr(buf, 'e') + 1);

  // Digits kept: those before the point (exponent + 1) and `decimals` after.
  const int keep = exponent + 1 + decimals;
  std::string digits;
  if (keep >= 0) {
    digits = mantissa.substr(0, std::size_t(std::min(keep, 18)));
    if (keep < 18 && mantissa[std::size_t(keep)] >= '5') {
      if (digits.empty()) digits = "0";
      Increment(digits);
    } else if (digits.empty()) {
      digits = "0";
    }
    if (keep > 18) digits.append(std::size_t(keep - 18), '0');
  } else {
    digits = "0";
  }
  // Now digits is round(|value| x 10^decimals); place the point.
  if (digits.size() <= std::size_t(decimals))
    digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - std::size_t(decimals));
  if (decimals > 0) text += "." + digits.substr(digits.size() - std::size_t(decimals));
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (value < 0 && !zero ? "-" : "") + text;
}

}  // namespace zb
