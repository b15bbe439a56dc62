#pragma once
// The lock-flag layout lives in the window kit now; this name stays for older includes.
#include "app/Placement.h"
