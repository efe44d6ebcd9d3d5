// The model 201 tests name their files as every test executable does.
#pragma once

#include "qvtest/TempPath.h"

namespace Model201Test {

using qvtest::TempPath;

} // namespace Model201Test
