// SPDX-License-Identifier: GPL-3.0-or-later
// The project model in one include: the project object, its layers and
// cell records, cell shapes and ini files.
#pragma once

#include "foundation/ini_file.h"
#include "model/layer.h"
#include "model/pattern.h"
#include "model/project.h"
