#include "setup/windows/mode_controls.h"
