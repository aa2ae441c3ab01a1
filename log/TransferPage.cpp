/*
 * Fills each bus page's TransferPage from the form's widgets, Send slot and header word; only
 * USART shows control pictures.
 */
#include "log/TransferPage.h"

#include "ui/Unit1.h"

TransferPage UsartTransferPage(TForm1& form) {
    return {form.U_Data, form.U_Trans, form.U_Rec, &TForm1::U_SendClick, u"USART   ", true};
}

TransferPage SpiTransferPage(TForm1& form) {
    return {form.S_Data, form.S_Trans, form.S_Rec, &TForm1::S_SendClick, u"SPI   ", false};
}

TransferPage I2cTransferPage(TForm1& form) {
    return {form.I_Data, form.I_Trans, form.I_Rec, &TForm1::I_SendClick, u"I2C   ", false};
}
