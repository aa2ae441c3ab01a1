// The Clear, Save, transmit-list press and entry-key handlers of the USART,
// SPI and I2C pages: the same actions, each on its own page's controls.

#include "log/TransferPaneActions.h"
#include "ui/Unit1.h"

void TForm1::sButton3Click() { ClearPanes(UsartTransferPage(*this)); }
void TForm1::U_SaveClick() { SaveLog(*this, UsartTransferPage(*this)); }
void TForm1::U_TransMouseDown() { CopySelectedLine(UsartTransferPage(*this)); }
void TForm1::U_DataKeyDown(int key) { EntryKeyDown(*this, UsartTransferPage(*this), key); }

void TForm1::sButton11Click() { ClearPanes(SpiTransferPage(*this)); }
void TForm1::S_SaveClick() { SaveLog(*this, SpiTransferPage(*this)); }
void TForm1::S_TransMouseDown() { CopySelectedLine(SpiTransferPage(*this)); }
void TForm1::S_DataKeyDown(int key) { EntryKeyDown(*this, SpiTransferPage(*this), key); }

void TForm1::sButton23Click() { ClearPanes(I2cTransferPage(*this)); }
void TForm1::I_SaveClick() { SaveLog(*this, I2cTransferPage(*this)); }
void TForm1::I_TransMouseDown() { CopySelectedLine(I2cTransferPage(*this)); }
void TForm1::I_DataKeyDown(int key) { EntryKeyDown(*this, I2cTransferPage(*this), key); }
