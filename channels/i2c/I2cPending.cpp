// Placeholder bodies until the I2C page is written; this file is removed then.
#include "ui/Unit1.h"
void TForm1::I_StartClick() {}
void TForm1::I_SendClick() {}
void TForm1::I_AutoClick() {}
void TForm1::I_BinClick() {}
