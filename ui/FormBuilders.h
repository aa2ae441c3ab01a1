#pragma once
// The parts of the main window, each built into the form's public members.
// TForm1's constructor calls them in order.

class QWidget;
class TForm1;

// The three bus pages: controls, captions, items, defaults, enabled states.
void BuildUsartPage(TForm1& form, QWidget* page);
void BuildSpiPage(TForm1& form, QWidget* page);
void BuildI2cPage(TForm1& form, QWidget* page);
void BuildMemoryPage(TForm1& form, QWidget* page);
// The About page: picture and labels over it.
void BuildAboutPage(TForm1& form, QWidget* page);
// Eight fixed-width panels with their start texts.
void BuildStatusBar(TForm1& form);
