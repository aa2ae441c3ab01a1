// A page that includes another page.
#include "channels/usart/UsartPage.h"
