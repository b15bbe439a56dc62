#pragma once
// The loader fixture moved to tests/common/; this name stays for the tests that include it.
#include "common/LoaderFixture.h"
