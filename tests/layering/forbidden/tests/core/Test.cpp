// A test on a benchmark's code.
#include "bench/BenchResult.h"
