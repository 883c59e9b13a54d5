/*
 * Shows one modal box with an OK button over the active window, writing any details to standard
 * error first.
 */
#include "qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

namespace {

// None, and any value not named, gives no icon.
QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtMessageBoxes::ShowMessage(MessageIcon icon, const std::string& caption,
                                 const std::string& text, const std::string& details) {
    if (!details.empty()) {
        std::cerr << "kestrova: " << details << std::endl;
    }
    QMessageBox box(ToQt(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Plain text, so that a file name with markup-like characters is shown as it is.
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(QString::fromStdString(details));
    box.setWindowModality(Qt::ApplicationModal);
    // Blocks here until OK is pressed.
    box.exec();
}
