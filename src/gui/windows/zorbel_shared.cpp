// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/zorbel_shared.h"
