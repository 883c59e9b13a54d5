#include "access_key_label.h"

#include <QEvent>

AccessKeyLabel::AccessKeyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Being its own buddy makes the label underline the key and grab it; the
    // shortcut event then comes here and we pick the target when it fires.
    setBuddy(this);
}

void AccessKeyLabel::Describes(QWidget* control) {
    // A buddy is what accessibility reads a control's name and shortcut from. The label still
    // grabs the key and handles it in event(), so this moves no focus.
    setBuddy(control);
}

QWidget* AccessKeyLabel::NextFocusable() const {
    QWidget* const top = window();
    for (QWidget* w = nextInFocusChain(); w != this && w != nullptr; w = w->nextInFocusChain()) {
        if (w != top && w->window() == top && w->isEnabled() && w->isVisibleTo(top) &&
            (w->focusPolicy() & Qt::TabFocus)) {
            return w;
        }
    }
    return nullptr;
}

bool AccessKeyLabel::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        if (QWidget* target = NextFocusable()) {
            target->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    return QLabel::event(event);
}
