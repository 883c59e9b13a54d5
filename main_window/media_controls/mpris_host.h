#pragma once

#include <QObject>
#include <QVariantMap>
#include <cstdint>

class Form1;
class MprisPlayerAdaptor;
class MprisRootAdaptor;
class QTimer;

// The object the desktop's media controls talk to, carrying one adaptor per
// interface. It watches the window and tells which of the player's
// properties a control event changed, and when a repeat went back.
class MprisHost : public QObject {
    Q_OBJECT
public:
    explicit MprisHost(Form1& form, QObject* parent = nullptr);

    MprisRootAdaptor& Root() const { return *root_; }
    MprisPlayerAdaptor& Player() const { return *player_; }

signals:
    // The player's properties that changed, by name, with their new values.
    void PlayerPropertiesChanged(const QVariantMap& changed);

private:
    void CompareWithLastSeen();
    void WatchJumpsWhilePlaying();
    void TellJumpBack();

    Form1& form_;
    MprisRootAdaptor* root_;
    MprisPlayerAdaptor* player_;
    QVariantMap lastSeen_;
    // A panel counts Position on by itself; each jump back of a repeat is
    // looked for a few times a second while a song plays, and told as Seeked.
    QTimer* jumpWatch_;
    std::int64_t jumpsTold_ = 0;
};
