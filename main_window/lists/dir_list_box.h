#pragma once

#include "main_window/lists/folder_loader.h"

#include <QByteArray>
#include <QColor>
#include <QListWidget>
#include <chrono>
#include <map>
#include <set>

// The current path's folders from the root down, then its sub-folders. Paths are the file
// system's bytes; only the entries' text is decoded.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    QByteArray Path() const { return path_; }
    // Moves to the directory and emits Change(); false, and nothing changed, when it cannot be
    // opened. A folder too slow to answer at once is moved to, with its Change(), when it has
    // been read; until then this returns false and nothing changes.
    bool SetPath(const QByteArray& directory);
    // Moves to the directory last shown on the drive mounted at mountPoint, else to the mount
    // point itself, as SetPath does; false, and nothing changed, when the drive cannot be read.
    bool SetDrive(const QByteArray& mountPoint);
    // The colour of the entries' text; the background stays as it is.
    void SetForeColor(const QColor& colour);

    // How long SetPath waits for a folder before it lets the window go on.
    void SetPatience(std::chrono::milliseconds patience) { loader_.SetPatience(patience); }
    bool IsReading() const { return loader_.IsPending(); }

    // The folder each entry opens, as a QByteArray, and how deep it sits (the root is 0).
    static constexpr int FolderRole = Qt::UserRole;
    static constexpr int DepthRole = Qt::UserRole + 1;

signals:
    // The path changed: the user opened a folder, or SetPath moved it.
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FolderLoader::Outcome Move(const QByteArray& directory);
    void ShowFolder(const QByteArray& path, const FolderEntries& subfolders);
    void Open(const QListWidgetItem* item);
    QByteArray DriveHolding(const QByteArray& path) const;

    QByteArray path_;
    // Mount points SetDrive was given; with the mount table they tell which drive a path is on.
    std::set<QByteArray> drives_;
    std::map<QByteArray, QByteArray> lastFolderOnDrive_;
    FolderLoader loader_{this};
};
