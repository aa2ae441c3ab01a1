// A benchmark on a test's own fixture outside tests/support.
#include "tests/linux_hid/MockHidBus.h"
