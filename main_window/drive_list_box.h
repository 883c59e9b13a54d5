#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

// The mounted file systems a user browses, by mount point and label.
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // The mount point of the selected drive.
    QString Drive() const;
    // Selects the drive that holds the path, without emitting Change().
    void ShowDriveOf(const QString& path);
    // The colour of the drive's text; the background stays as it is.
    void SetForeColor(const QColor& colour);

signals:
    // The user chose another drive.
    void Change();
};
