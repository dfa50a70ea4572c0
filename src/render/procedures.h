// SPDX-License-Identifier: GPL-3.0-or-later
// The two render procedures that give every cell of the enabled layers a
// photo: CycleLib puts each photo into its best free cell a minimum number of
// times, CycleTile fills the remaining cells in random order.
#pragma once

#include "imaging/bitmap32.h"
#include "foundation/progress.h"
#include "render/matcher.h"

namespace zb {

// The whole layer render with its log lines.
void RenderLayers(TMatcher& matcher, TzbProject07& project, TLibInfo& info, TBitmap32& mainImage,
                  TProgress& progress);
void CycleLib(TMatcher& matcher, const TzbProject07& project, const TLibInfo& info,
              TBitmap32& mainImage, TProgress& progress);
void CycleTile(TMatcher& matcher, TProgress& progress);

}  // namespace zb
