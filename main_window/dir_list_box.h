#pragma once

#include <QColor>
#include <QListWidget>
#include <QString>

// The current path's folders from the root down, then its sub-folders.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Moves to the directory and emits Change(); false, and nothing changed,
    // when it cannot be opened.
    bool SetPath(const QString& directory);
    // Moves to the directory last shown on the drive mounted at mountPoint,
    // else to the mount point itself, as SetPath does.
    bool SetDrive(const QString& mountPoint);
    // The colour of the entries' text; the background stays as it is.
    void SetForeColor(const QColor& colour);

signals:
    // The path changed: the user opened a folder, or SetPath moved it.
    void Change();

private:
    QString path_;
};
