// SPDX-License-Identifier: GPL-3.0-or-later
// The label texts of the size calculator: the mosaic and page sizes, the
// page figures, the cell sizes, the cell aspect and the cell count, each
// made from the pixel figures the calculator worked out.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/resample.h"  // TSize

namespace zb {

// "2244 x 1584 Pixels"; with megabytes (Intermediate) "2244 x 1584 Pixels
// = 13MB" with three blanks before "=", MB = w x h x 4 div 1048576.
std::string MosaicSizeText(TSize mosaic, bool withMegabytes);
// "Each Page: 4.00MB".
std::string PageMegabytesText(TSize page);
// "10.67 inch", "27.09 cm": a page side of `pixels` at `ppi`.
std::string PageInchText(int pixels, int ppi);
std::string PageCmText(int pixels, int ppi);
// "Page Count = 3 x 2 = 6".
std::string PageCountText(TSize count);
// "0.66 Inch", "1.69 CM": (pixels x 100 div ppi) / 100 and
// (pixels x 254 div ppi) / 100, with at most two decimals and no trailing
// zeros ("0.5 Inch", "1 Inch").
std::string CellInchText(int pixels, int ppi);
std::string CellCmText(int pixels, int ppi);
// "Cell Aspect Ratio = 1.33" (decimals 2) or "... = 1.0000" (decimals 4).
std::string CellAspectText(long double aspect, int decimals);
// "2400 cell images will be used to create final mosaic."
std::string CellCountText(std::int64_t count);

}  // namespace zb
