// The device layer reaching up into the window.
#include "ui/Exchange.h"
