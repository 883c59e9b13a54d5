#pragma once

#include "main_window/lists/mounted_drives.h"

#include <QByteArray>
#include <QColor>
#include <QComboBox>
#include <vector>

// The mounted file systems a user browses, by mount point and label.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The mount point of the selected drive, as the file system's bytes.
    QByteArray Drive() const;
    // Selects the drive that holds the path, without emitting Change().
    void ShowDriveOf(const QByteArray& path);
    // The colour of the drive's text; the background stays as it is.
    void SetForeColor(const QColor& colour);

    // Lists these drives, keeping the selected one when it is still there, without Change().
    // When it has gone the first drive is selected, with a Change().
    void ShowDrives(const std::vector<MountedDrive>& drives);

signals:
    // The user chose another drive, or the one chosen has gone.
    void Change();

protected:
    // Media come and go: the list is read again each time it opens.
    void showPopup() override;

private:
    QByteArray shownDrive_;
};
