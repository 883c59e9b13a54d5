#include "hand_over.h"

#include "mpris_metadata.h"
#include "mpris_names.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

// A running window answers at once, whatever it is doing: it plays the file after answering.
// One that does not answer this soon is hung, and a window of our own is the better start.
constexpr int AnswerWithinMilliseconds = 1500;

QDBusMessage CallOnRunningWindow(const char* interface, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisBusName),
                                                       QString::fromLatin1(MprisObjectPath),
                                                       QString::fromLatin1(interface), method);
    // Only a window that is running: the bus must not start anything in its name.
    call.setAutoStartService(false);
    return call;
}

} // namespace

bool HandOverToRunningWindow(const QByteArray& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage open = CallOnRunningWindow(MprisPlayerInterface, QStringLiteral("OpenUri"));
    open << FileUrlOfPath(path);
    if (bus.call(open, QDBus::Block, AnswerWithinMilliseconds).type() !=
        QDBusMessage::ReplyMessage) {
        return false;
    }
    // Whoever opened a file wants to see the window that plays it. Asked of the window only
    // here: a remote control's OpenUri leaves it where it is.
    RaiseRunningWindow();
    return true;
}

bool RaiseRunningWindow() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() &&
           bus.call(CallOnRunningWindow(MprisRootInterface, QStringLiteral("Raise")), QDBus::Block,
                    AnswerWithinMilliseconds)
                   .type() == QDBusMessage::ReplyMessage;
}
