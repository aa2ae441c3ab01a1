// Placeholder bodies until the SPI page is written; this file is removed then.
#include "ui/Unit1.h"
void TForm1::S_ApplyClick() {}
void TForm1::S_SendClick() {}
void TForm1::S_AutoClick() {}
void TForm1::S_BinClick() {}
void TForm1::SpiReceiveTick(unsigned char) {}
