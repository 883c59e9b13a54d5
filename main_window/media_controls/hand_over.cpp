#include "hand_over.h"

#include "mpris_metadata.h"
#include "mpris_names.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

// A running window answers at once, whatever it is doing: it plays the file after answering.
// One that does not answer this soon is hung, and a window of our own is the better start.
constexpr int AnswerWithinMilliseconds = 1500;

} // namespace

bool HandOverToRunningWindow(const QByteArray& filePath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(MprisBusName), QString::fromLatin1(MprisObjectPath),
        QString::fromLatin1(MprisPlayerInterface), QStringLiteral("OpenUri"));
    // Only a window that is running: the bus must not start anything in its name.
    call.setAutoStartService(false);
    call << FileUrlOfPath(filePath);
    const QDBusMessage reply = bus.call(call, QDBus::Block, AnswerWithinMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}
