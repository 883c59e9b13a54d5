#include "mpris_host.h"

#include "main_window/form1.h"
#include "mpris_player_adaptor.h"
#include "mpris_root_adaptor.h"

namespace {

// The player's properties that follow the window; the others never change.
constexpr const char* Watched[] = {"PlaybackStatus", "CanPlay", "Metadata", "Volume"};

QVariantMap Watch(const MprisPlayerAdaptor& player) {
    QVariantMap seen;
    for (const char* name : Watched) {
        seen.insert(QString::fromLatin1(name), player.property(name));
    }
    return seen;
}

} // namespace

MprisHost::MprisHost(Form1& form, QObject* parent)
    : QObject(parent), root_(new MprisRootAdaptor(this, form)),
      player_(new MprisPlayerAdaptor(this, form)), lastSeen_(Watch(*player_)) {
    connect(&form, &Form1::StateChanged, this, &MprisHost::CompareWithLastSeen);
}

void MprisHost::CompareWithLastSeen() {
    const QVariantMap seen = Watch(*player_);
    QVariantMap changed;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.value() != lastSeen_.value(it.key())) {
            changed.insert(it.key(), it.value());
        }
    }
    lastSeen_ = seen;
    if (!changed.isEmpty()) {
        emit PlayerPropertiesChanged(changed);
    }
}
