// SPDX-License-Identifier: GPL-3.0-or-later
// The render engine in one include: the job, matching, the render
// procedures, the drawing of cells and pages, and the reports.
#pragma once

#include "render/compositing.h"
#include "render/matcher.h"
#include "render/procedures.h"
#include "render/random.h"
#include "render/render_job.h"
#include "render/reports.h"
