#include "mpris_root_adaptor.h"

#include "kestrova_identity.h"
#include "main_window/form1.h"

MprisRootAdaptor::MprisRootAdaptor(QObject* host, Form1& form)
    : QDBusAbstractAdaptor(host), form_(form) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Kestrova");
}

QString MprisRootAdaptor::DesktopEntry() const {
    return QString::fromUtf8(KestrovaAppId);
}

void MprisRootAdaptor::Raise() {
    form_.showNormal();
    form_.raise();
    form_.activateWindow();
}

// Closed once the call has been answered, as the close button closes it: the
// window unloads and ends the program with its own status.
void MprisRootAdaptor::Quit() {
    Form1* form = &form_;
    QMetaObject::invokeMethod(
        form, [form] { form->close(); }, Qt::QueuedConnection);
}
