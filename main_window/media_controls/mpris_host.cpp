/*
 * Owns the two adaptors, which are children of this QObject and are freed with it, and keeps the
 * last values of the player's watched properties. On each StateChanged of the form it reads them
 * again and emits only those that changed. While a song plays, a timer polls the play position and
 * reports each new jump back as Seeked.
 */
#include "mpris_host.h"

#include "main_window/form1.h"
#include "mpris_player_adaptor.h"
#include "mpris_root_adaptor.h"

#include <QTimer>

namespace {

// The player's properties that follow the window; the others never change.
constexpr const char* Watched[] = {"PlaybackStatus", "CanPlay", "CanSeek",
                                   "Metadata",       "Volume",  "Rate"};

// Soon enough for a panel's position bar; a song's pass lasts seconds.
constexpr int JumpWatchMilliseconds = 250;

// Reads each name through QObject::property, that is, through the adaptor's declared properties.
QVariantMap Watch(const MprisPlayerAdaptor& player) {
    QVariantMap seen;
    for (const char* name : Watched) {
        seen.insert(QString::fromLatin1(name), player.property(name));
    }
    return seen;
}

} // namespace

// lastSeen_ reads player_, which works only because player_ is declared before lastSeen_.
MprisHost::MprisHost(Form1& form, QObject* parent)
    : QObject(parent), form_(form), root_(new MprisRootAdaptor(this, form)),
      player_(new MprisPlayerAdaptor(this, form)), lastSeen_(Watch(*player_)),
      jumpWatch_(new QTimer(this)) {
    jumpWatch_->setInterval(JumpWatchMilliseconds);
    connect(jumpWatch_, &QTimer::timeout, this, &MprisHost::TellJumpBack);
    connect(&form, &Form1::StateChanged, this, &MprisHost::CompareWithLastSeen);
    connect(&form, &Form1::StateChanged, this, &MprisHost::WatchJumpsWhilePlaying);
    // Run once now so that a window that is already playing is watched from the start.
    WatchJumpsWhilePlaying();
}

// A STOP and a PLAY may come between two looks: each play counts from none.
void MprisHost::WatchJumpsWhilePlaying() {
    if (!form_.IsPlaying()) {
        jumpWatch_->stop();
    } else if (!jumpWatch_->isActive()) {
        jumpsTold_ = 0;
        jumpWatch_->start();
    }
}

void MprisHost::TellJumpBack() {
    const auto position = form_.PlayPosition();
    // With jumpsTold_ at 0 and jumpsBack at 1, Seeked is emitted once, and then not again until
    // jumpsBack reaches 2.
    if (position && position->jumpsBack != jumpsTold_) {
        jumpsTold_ = position->jumpsBack;
        emit player_->Seeked(position->fromStart.count());
    }
}

void MprisHost::CompareWithLastSeen() {
    const QVariantMap seen = Watch(*player_);
    QVariantMap changed;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        // A name missing from lastSeen_ compares against an empty QVariant, so it counts as
        // changed.
        if (it.value() != lastSeen_.value(it.key())) {
            changed.insert(it.key(), it.value());
        }
    }
    lastSeen_ = seen;
    if (!changed.isEmpty()) {
        emit PlayerPropertiesChanged(changed);
    }
}
