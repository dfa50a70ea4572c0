// SPDX-License-Identifier: GPL-3.0-or-later
// The image unit shared by all programs in one include: picture files,
// bitmaps, resizes and fits, and the pixel operations.
#pragma once

#include "imaging/bitmap24.h"
#include "imaging/bitmap32.h"
#include "imaging/image_files.h"
#include "imaging/pixel_ops.h"
#include "imaging/resample.h"
