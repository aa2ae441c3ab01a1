// Placeholder bodies until the transfer panes are written; this file is removed then.
#include "ui/Unit1.h"
void TForm1::sButton3Click() {}
void TForm1::U_SaveClick() {}
void TForm1::U_TransMouseDown() {}
void TForm1::U_DataKeyDown(int) {}
void TForm1::sButton11Click() {}
void TForm1::S_SaveClick() {}
void TForm1::S_TransMouseDown() {}
void TForm1::S_DataKeyDown(int) {}
void TForm1::sButton23Click() {}
void TForm1::I_SaveClick() {}
void TForm1::I_TransMouseDown() {}
void TForm1::I_DataKeyDown(int) {}
