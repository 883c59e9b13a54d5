#include "media_controls.h"

#include "mpris_host.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

namespace {

constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* BusName = "org.mpris.MediaPlayer2.kestrova";
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";

// A second Kestrova still shows up, under a name of its own.
bool TakeBusName(QDBusConnection& bus) {
    const QString name = QString::fromLatin1(BusName);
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
    auto host = std::make_unique<MprisHost>(form);
    if (!bus.registerObject(QString::fromLatin1(ObjectPath), host.get(),
                            QDBusConnection::ExportAdaptors)) {
        return;
    }
    if (!TakeBusName(bus)) {
        bus.unregisterObject(QString::fromLatin1(ObjectPath));
        return;
    }
    QObject::connect(host.get(), &MprisHost::PlayerPropertiesChanged, host.get(),
                     [](const QVariantMap& changed) {
                         QDBusMessage signal = QDBusMessage::createSignal(
                             QString::fromLatin1(ObjectPath),
                             QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"));
                         signal << QString::fromLatin1(PlayerInterface) << changed << QStringList();
                         QDBusConnection::sessionBus().send(signal);
                     });
    host_ = std::move(host);
}

MediaControls::~MediaControls() {
    if (host_) {
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(ObjectPath));
    }
}
