#pragma once
// The radio fixture moved to tests/common/; this name stays for the tests that include it.
#include "common/RadioFixture.h"
