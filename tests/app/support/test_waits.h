#pragma once

// The waits of tests/support/run_task.h by the short names the screen tests call them by:
// include this in a test's own source file, never in a header of the test support.

#include "tests/support/run_task.h"

using kv::test::runTask;
using kv::test::spin;
using kv::test::spinUntil;
