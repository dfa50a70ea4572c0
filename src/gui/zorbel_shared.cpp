#include "gui/zorbel_shared.h"
