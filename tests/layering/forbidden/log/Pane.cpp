// A transfer pane that reaches into a page folder.
#include <channels/usart/UsartPage.h>
