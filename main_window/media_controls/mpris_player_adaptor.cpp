#include "mpris_player_adaptor.h"

#include "main_window/form1.h"
#include "main_window/opening/file_uri.h"
#include "mpris_metadata.h"
#include "mpris_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* host, Form1& form)
    : QDBusAbstractAdaptor(host), form_(form) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return form_.IsPlaying() ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MprisMetadata(form_.CurrentFilePath(), form_.TitleShown(),
                         form_.ChosenSongLength().count());
}

qlonglong MprisPlayerAdaptor::Position() const {
    const auto position = form_.PlayPosition();
    return position ? position->fromStart.count() : 0;
}

double MprisPlayerAdaptor::Volume() const {
    return GainOfBarValue(form_.VolumeValue());
}

void MprisPlayerAdaptor::SetVolume(double gain) {
    if (std::isnan(gain)) {
        return;
    }
    form_.SetVolumeValue(BarValueOfGain(gain));
}

double MprisPlayerAdaptor::Rate() const {
    return form_.Rate();
}

void MprisPlayerAdaptor::SetRate(double rate) {
    form_.SetRate(rate);
}

bool MprisPlayerAdaptor::CanSeek() const {
    return form_.CanSeek();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    const auto position = form_.PlayPosition();
    if (!position || !form_.CanSeek()) {
        return;
    }
    const qlonglong length = form_.ChosenSongLength().count();
    qlonglong target = 0;
    if (__builtin_add_overflow(position->fromStart.count(), Offset, &target)) {
        target = Offset < 0 ? 0 : std::numeric_limits<qlonglong>::max();
    }
    if (target > length) {
        return;
    }
    SeekTo(std::max<qlonglong>(target, 0));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    if (!form_.CanSeek() || TrackId != MprisTrackId(form_.CurrentFilePath()) || Position < 0 ||
        Position > form_.ChosenSongLength().count()) {
        return;
    }
    SeekTo(Position);
}

void MprisPlayerAdaptor::SeekTo(qlonglong position) {
    if (form_.SeekTo(std::chrono::microseconds(position))) {
        emit Seeked(position);
    }
}

bool MprisPlayerAdaptor::CanPlay() const {
    return form_.CanPlay();
}

// The buttons are pressed once the call has been answered: PLAY may open a
// message box, and the caller must not wait for the user to close it.
void MprisPlayerAdaptor::Later(void (Form1::*click)()) {
    Form1* form = &form_;
    QMetaObject::invokeMethod(
        form, [form, click] { form->WhenIdle([form, click] { (form->*click)(); }); },
        Qt::QueuedConnection);
}

void MprisPlayerAdaptor::Play() {
    Later(&Form1::ClickPlay);
}

void MprisPlayerAdaptor::Pause() {
    Later(&Form1::ClickStop);
}

void MprisPlayerAdaptor::Stop() {
    Later(&Form1::ClickStop);
}

// Decided when the button is pressed, not when asked, so that two quick
// presses of the key toggle twice.
void MprisPlayerAdaptor::PlayPause() {
    Form1* form = &form_;
    QMetaObject::invokeMethod(
        form,
        [form] {
            form->WhenIdle([form] { form->IsPlaying() ? form->ClickStop() : form->ClickPlay(); });
        },
        Qt::QueuedConnection);
}

// Played once the call has been answered, like the buttons: the caller may be
// a second start of the program, which waits for the answer to exit. A URI
// that names no local file does nothing, as the interface allows.
void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    const auto path = LocalPathOfFileUri(Uri.toStdString());
    if (!path) {
        return;
    }
    Form1* form = &form_;
    QMetaObject::invokeMethod(
        form,
        [form, opened = QByteArray::fromStdString(*path)] {
            form->WhenIdle([form, opened] { form->OpenPath(opened); });
        },
        Qt::QueuedConnection);
}
