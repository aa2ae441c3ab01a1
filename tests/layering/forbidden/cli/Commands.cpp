// The command-line program taking in the window, in angle brackets.
#include <ui/Exchange.h>
