#pragma once

#include <QObject>
#include <QVariantMap>

class Form1;
class MprisPlayerAdaptor;
class MprisRootAdaptor;

// The object the desktop's media controls talk to, carrying one adaptor per
// interface. It watches the window and tells which of the player's
// properties a control event changed.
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

    MprisRootAdaptor* root_;
    MprisPlayerAdaptor* player_;
    QVariantMap lastSeen_;
};
