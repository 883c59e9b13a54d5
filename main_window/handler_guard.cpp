#include "handler_guard.h"

#include <QApplication>
#include <exception>

namespace {

void RestorePointer() {
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

} // namespace

bool RunGuarded(const std::function<void()>& handler, MessageBoxes& messages) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        RestorePointer();
        messages.ShowMessage(MessageIcon::Critical, ErrorCaption, error.what());
    } catch (...) {
        RestorePointer();
        messages.ShowMessage(MessageIcon::Critical, ErrorCaption, "unknown error");
    }
    return false;
}
