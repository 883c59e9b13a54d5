#include "form1.h"
#include "main_window/lists/file_list_box.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

// Told where the state itself changes, not where a person acts, so that a
// change nobody clicked for is told too: PLAY's button changes with the
// playing state whoever starts or stops the song (a click, the bus, the
// output's watchdog), the title with every title shown (ShowTitle, also for a
// title read late), the bar with every value. A notice that changes nothing
// is harmless: listeners compare against what they last saw.
void Form1::ConnectStateChanged() {
    Command1->installEventFilter(this);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::StateChanged);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Command1 && event->type() == QEvent::EnabledChange) {
        emit StateChanged();
    }
    return QWidget::eventFilter(watched, event);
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

std::optional<MusicService::PlayPosition> Form1::PlayPosition() const {
    if (!IsPlaying()) {
        return std::nullopt;
    }
    return sound_.MusicPosition(Song);
}

std::chrono::microseconds Form1::ChosenSongLength() const {
    if (CurrentFile.isEmpty() || SongFile != CurrentFile) {
        return {};
    }
    return sound_.MusicLength(Song);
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
