/*
 * Exports an MprisHost on the session bus at the MPRIS object path, claims a bus name for it, and
 * turns the host's property changes into PropertiesChanged signals. Each failed step returns with
 * host_ still empty, which tells the destructor whether anything was registered.
 */
#include "media_controls.h"

#include "mpris_host.h"
#include "mpris_names.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

namespace {

// A second Kestrova still shows up, under a name of its own.
bool TakeBusName(QDBusConnection& bus) {
    // The fallback appends the process id, for example
    // "org.mpris.MediaPlayer2.kestrova.instance4321".
    const QString name = QString::fromLatin1(MprisBusName);
    return bus.registerService(name) ||
           bus.registerService(name + QStringLiteral(".instance") +
                               QString::number(QCoreApplication::applicationPid()));
}

} // namespace

MediaControls::MediaControls(Form1& form) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // The host stays local until every step succeeds; an early return destroys it.
    auto host = std::make_unique<MprisHost>(form);
    if (!bus.registerObject(QString::fromLatin1(MprisObjectPath), host.get(),
                            QDBusConnection::ExportAdaptors)) {
        return;
    }
    if (!TakeBusName(bus)) {
        // The name could not be taken, so the export is undone and nothing is left on the bus.
        bus.unregisterObject(QString::fromLatin1(MprisObjectPath));
        return;
    }
    // The host is the context object, so the connection ends when the host is destroyed. The
    // arguments follow PropertiesChanged: the interface, the changed map and an empty invalidated
    // list.
    QObject::connect(host.get(), &MprisHost::PlayerPropertiesChanged, host.get(),
                     [](const QVariantMap& changed) {
                         QDBusMessage signal = QDBusMessage::createSignal(
                             QString::fromLatin1(MprisObjectPath),
                             QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"));
                         signal << QString::fromLatin1(MprisPlayerInterface) << changed
                                << QStringList();
                         QDBusConnection::sessionBus().send(signal);
                     });
    host_ = std::move(host);
}

// host_ is set only after both the object and the name were registered.
MediaControls::~MediaControls() {
    if (host_) {
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(MprisObjectPath));
    }
}
