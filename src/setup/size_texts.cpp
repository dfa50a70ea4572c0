// SPDX-License-Identifier: GPL-3.0-or-later
#include "size_texts.h"

#include <stdexcept>

#include "foundation/number_format.h"

namespace zb {

namespace {

// (pixels x factor div ppi) / 100 in its shortest form, at most two decimals.
std::string Hundredths(int pixels, int factor, int ppi) {
  // Multiplying before dividing keeps the hundredths, and 64 bits keep the product from
  // overflowing. For 64 pixels at 96 PPI with factor 100, 6400 / 96 truncates to 66, shown as
  // 0.66.
  const std::int64_t q = std::int64_t(pixels) * factor / ppi;
  const std::int64_t a = q < 0 ? -q : q;
  // The sign is written separately because a value such as -50 has a whole part of 0, which would
  // lose it.
  std::string text = q < 0 ? "-" : "";
  text += std::to_string(a / 100);
  const int frac = int(a % 100);
  if (frac != 0) {
    text += '.';
    // The tenths digit is written even when it is 0, so 105 becomes 1.05; a zero hundredths digit
    // is dropped, so 50 becomes 0.5.
    text += char('0' + frac / 10);
    if (frac % 10 != 0) text += char('0' + frac % 10);
  }
  return text;
}

}  // namespace

std::string MosaicSizeText(TSize mosaic, bool withMegabytes) {
  std::string text =
      std::to_string(mosaic.Width) + " x " + std::to_string(mosaic.Height) + " Pixels";
  if (withMegabytes) {
    // Widening the first factor makes the whole product 64-bit. The division truncates: 2244 x
    // 1584 x 4 is 14217984 bytes, about 13.56 MB, shown as 13.
    const std::int64_t mb = std::int64_t(mosaic.Width) * mosaic.Height * 4 / 1048576;
    text += "   = " + std::to_string(mb) + "MB";
  }
  return text;
}

std::string PageMegabytesText(TSize page) {
  // The cast covers the first factor, so the product is formed in long double and cannot overflow
  // an int.
  return "Each Page: " + FormatFixed((long double)page.Width * page.Height * 4 / 1048576, 2) + "MB";
}

std::string PageInchText(int pixels, int ppi) {
  return FormatFixed((long double)pixels / ppi, 2) + " inch";
}

std::string PageCmText(int pixels, int ppi) {
  return FormatFixed((long double)pixels / ppi * 2.54L, 2) + " cm";
}

std::string PageCountText(TSize count) {
  return "Page Count = " + std::to_string(count.Width) + " x " + std::to_string(count.Height) +
         " = " + std::to_string(std::int64_t(count.Width) * count.Height);
}

std::string CellInchText(int pixels, int ppi) {
  // Hundredths divides integers by ppi, so zero must be stopped here.
  if (ppi < 1) throw std::invalid_argument("PPI below 1");
  return Hundredths(pixels, 100, ppi) + " Inch";
}

std::string CellCmText(int pixels, int ppi) {
  if (ppi < 1) throw std::invalid_argument("PPI below 1");
  // The factor 254 is 2.54 cm per inch times 100: 64 pixels at 96 PPI give 16256 / 96 = 169, shown
  // as 1.69.
  return Hundredths(pixels, 254, ppi) + " CM";
}

std::string CellAspectText(long double aspect, int decimals) {
  return "Cell Aspect Ratio = " + FormatFixed(aspect, decimals);
}

std::string CellCountText(std::int64_t count) {
  return std::to_string(count) + " cell images will be used to create final mosaic.";
}

}  // namespace zb
