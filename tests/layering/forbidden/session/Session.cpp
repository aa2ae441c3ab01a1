// A session that reaches into velquor-cli: the check refuses it.
#include "cli/Commands.h"
