// The window's program taking in the command-line program.
#include "cli/Commands.h"
