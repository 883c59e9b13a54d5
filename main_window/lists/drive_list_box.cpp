#include "drive_list_box.h"

#include "main_window/lists/file_names.h"

#include <QPalette>
#include <QSignalBlocker>

namespace {

QString Caption(const QString& mountPoint, const QString& label) {
    return label.isEmpty() ? mountPoint : QStringLiteral("%1 [%2]").arg(mountPoint, label);
}

} // namespace

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    // On Linux a screen reader names a drop-down list by the entry it shows, so what the list
    // is for goes in its description.
    setAccessibleDescription(QStringLiteral("ドライブ"));
    ShowDrives(ReadMountedDrives());
    connect(this, &QComboBox::activated, this, [this](int) {
        if (Drive() != shownDrive_) {
            shownDrive_ = Drive();
            emit Change();
        }
    });
}

QByteArray DriveListBox::Drive() const {
    return currentData().toByteArray();
}

void DriveListBox::ShowDrives(const std::vector<MountedDrive>& drives) {
    {
        const QSignalBlocker quiet(this);
        const QByteArray selected = Drive();
        clear();
        for (const auto& drive : drives) {
            addItem(Caption(DisplayFileName(drive.MountPoint), DisplayFileName(drive.Label)),
                    QByteArray::fromStdString(drive.MountPoint));
        }
        const int kept = findData(selected);
        setCurrentIndex(kept >= 0 ? kept : 0);
    }
    const QByteArray before = shownDrive_;
    shownDrive_ = Drive();
    // The drive shown has gone: the list now stands on another, and the lists that follow it
    // must move there too, or they stay on a path that no longer exists.
    if (!before.isEmpty() && !shownDrive_.isEmpty() && shownDrive_ != before) {
        emit Change();
    }
}

void DriveListBox::ShowDriveOf(const QByteArray& path) {
    std::vector<std::string> mountPoints;
    for (int i = 0; i < count(); ++i) {
        mountPoints.push_back(itemData(i).toByteArray().toStdString());
    }
    const std::string drive = DriveHolding(mountPoints, AbsoluteFolder(path).toStdString());
    const int index = findData(QByteArray::fromStdString(drive));
    if (index >= 0) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
        shownDrive_ = Drive();
    }
}

void DriveListBox::showPopup() {
    ShowDrives(ReadMountedDrives());
    QComboBox::showPopup();
}

void DriveListBox::SetForeColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}
