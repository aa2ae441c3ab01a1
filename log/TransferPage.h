#pragma once
// What the transfer-pane handlers need to know about one bus page: its entry
// field, transmit list, receive pane, Send action and the header word of its
// log file. The USART, SPI and I2C pages share the handlers and differ only here.

#include <string_view>

class QLineEdit;
class TransferList;
class ReceiveMemo;
class TForm1;

struct TransferPage {
    QLineEdit* entry = nullptr;
    TransferList* transmit = nullptr;
    ReceiveMemo* receive = nullptr;
    void (TForm1::*send)() = nullptr;
    // The bus name as the page's tab shows it, followed by three blanks.
    std::u16string_view headerWord;
    // The receive pane shows control characters as Unicode control pictures
    // (the USART character view); the log holds the bytes themselves.
    bool receiveShowsControlPictures = false;
};

TransferPage UsartTransferPage(TForm1& form);
TransferPage SpiTransferPage(TForm1& form);
TransferPage I2cTransferPage(TForm1& form);
