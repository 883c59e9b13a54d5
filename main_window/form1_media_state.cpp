#include "form1.h"
#include "main_window/lists/file_list_box.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

// Connected after the handlers, so that whoever listens sees the state the
// handler left behind. A notice that changes nothing is harmless: listeners
// compare against what they last saw.
void Form1::ConnectStateChanged() {
    connect(File1, &FileListBox::Click, this, &Form1::StateChanged);
    connect(Command1, &QPushButton::clicked, this, &Form1::StateChanged);
    connect(Command2, &QPushButton::clicked, this, &Form1::StateChanged);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::StateChanged);
}

// PLAY is disabled exactly while a song plays: it is turned off only once the
// song has started and back on only by STOP.
bool Form1::IsPlaying() const {
    return !Command1->isEnabled();
}

bool Form1::CanPlay() const {
    return Command1->isEnabled();
}

QString Form1::TitleShown() const {
    return Label1->text();
}

int Form1::VolumeValue() const {
    return HScroll1->value();
}

// The bar clamps the value to its range and sends it on through its own
// change handler, as a key press would.
void Form1::SetVolumeValue(int value) {
    HScroll1->setValue(value);
}

// click() does nothing while the button is disabled, just as a person's click.
void Form1::ClickPlay() {
    Command1->click();
}

void Form1::ClickStop() {
    Command2->click();
}
