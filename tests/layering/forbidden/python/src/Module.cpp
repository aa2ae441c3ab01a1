// The Python module taking in the window.
#include "ui/Exchange.h"
