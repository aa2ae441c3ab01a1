// Placeholder bodies until the USART page is written; this file is removed then.
#include "ui/Unit1.h"
void TForm1::U_ApplyClick() {}
void TForm1::U_StartClick() {}
void TForm1::U_SendClick() {}
void TForm1::U_HexClick() {}
void TForm1::UsartReceiveTick() {}
