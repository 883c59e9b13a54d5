/*
 * Lists only "/", whose item data is the drive. Change is emitted on every activation, even when
 * the same entry is chosen again.
 */
#include "drive_list_box.h"

#include <QPalette>

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    addItem("/", QString("/"));
    connect(this, &QComboBox::activated, this, [this](int) { emit Change(); });
}

QString DriveListBox::Drive() const { return currentData().toString(); }

// The path is ignored, because "/" is the only entry.
void DriveListBox::ShowDriveOf(const QString&) { setCurrentIndex(0); }

void DriveListBox::SetForeColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    setPalette(p);
}
