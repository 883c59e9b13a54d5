/*
 * Runs a UI handler so that no exception leaves it: the pointer is reset and one critical box
 * gives the failure's own message or a generic one, with the exception's text as its details.
 */
#include "handler_guard.h"

#include "sound/dx7_dsnd_support.h"

#include <QApplication>
#include <exception>

void RestoreDefaultPointer() {
    // Override cursors stack, so one restore could leave an earlier busy pointer in place; this
    // pops until none remain.
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

bool RunGuarded(const std::function<void()>& handler, MessageBoxes& messages) {
    try {
        handler();
        return true;
    } catch (const SoundFailure& failure) {
        RestoreDefaultPointer();
        messages.ShowMessage(MessageIcon::Critical, ErrorCaption, failure.Message(),
                             failure.what());
    } catch (const std::exception& error) {
        RestoreDefaultPointer();
        messages.ShowMessage(MessageIcon::Critical, ErrorCaption, UnexpectedError, error.what());
    } catch (...) {
        RestoreDefaultPointer();
        messages.ShowMessage(MessageIcon::Critical, ErrorCaption, UnexpectedError, "unknown error");
    }
    return false;
}
