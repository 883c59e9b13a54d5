#pragma once

#include "main_window/lists/folder_loader.h"

#include <QByteArray>
#include <QListWidget>
#include <chrono>

// The folder's "*.mid" files, matched in any case, dot files included. Paths and names are the
// file system's bytes; only the entries' text is decoded.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QByteArray Path() const { return path_; }
    // Shows the directory's files with nothing selected; false, and the list left as it was,
    // when the directory cannot be read. A folder too slow to answer at once is shown when it
    // has been read; until then this returns false and the list stays as it was.
    bool SetPath(const QByteArray& directory);
    // The selected entry's name without its directory; empty when none is selected.
    QByteArray FileName() const;
    // The selected file's path, Path() and FileName() joined; empty when none is selected.
    QByteArray FilePath() const;

    // How long SetPath waits for a folder before it lets the window go on.
    void SetPatience(std::chrono::milliseconds patience) { loader_.SetPatience(patience); }
    bool IsReading() const { return loader_.IsPending(); }

signals:
    // An entry was selected by mouse or keyboard.
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowFiles(const QByteArray& path, const FolderEntries& entries);

    QByteArray path_;
    FolderLoader loader_{this};
};
