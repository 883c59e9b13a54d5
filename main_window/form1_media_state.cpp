#include "event_log.h"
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

namespace {

// Longer than the audio thread takes to reach a place sought: its next period,
// and the fade out of what sounded, on a busy machine too.
constexpr std::chrono::milliseconds SeekSettles{150};

} // namespace

std::optional<MusicService::PlayPosition> Form1::PlayPosition() const {
    if (!IsPlaying()) {
        return std::nullopt;
    }
    auto position = sound_.MusicPosition(Song);
    if (position && sought_) {
        const auto since = std::chrono::steady_clock::now() - sought_->when;
        if (since < SeekSettles) {
            position->fromStart =
                sought_->fromStart + std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::duration<double, std::micro>(since) * rate_);
        }
    }
    return position;
}

bool Form1::CanSeek() const {
    return IsPlaying() && ChosenSongLength().count() > 0;
}

bool Form1::SeekTo(std::chrono::microseconds fromStart) {
    if (!CanSeek()) {
        return false;
    }
    LogUserAction("SEEK " + std::to_string(fromStart.count()));
    if (!sound_.SeekMusic(Song, fromStart)) {
        return false;
    }
    sought_ = Sought{fromStart, std::chrono::steady_clock::now()};
    return true;
}

void Form1::SetRate(double rate) {
    if (rate == 0.0) {
        WhenIdle([this] { ClickStop(); });
        return;
    }
    if (!(rate >= 0.5 && rate <= 2.0) || rate == rate_) {
        return;
    }
    if (sound_.SetMusicRate(rate)) {
        rate_ = rate;
        emit StateChanged();
    }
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
