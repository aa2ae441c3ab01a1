// A window file that reaches into a page folder.
#include "channels/spi/SpiPage.h"
