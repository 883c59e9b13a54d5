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
    // The chosen file's name without its directory; empty when none is chosen.
    QByteArray FileName() const;
    // The chosen file's path: Path() and FileName() joined for a selected entry; empty when none
    // is chosen.
    QByteArray FilePath() const;
    // Chooses the file at this absolute path as a click on its entry would, with a Click(). A file
    // the list does not show (in another folder, not matching "*.mid", not there at all) is chosen
    // all the same, without an entry: the listing stays the folder's "*.mid" files.
    void Choose(const QByteArray& filePath);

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
    int RowOf(const QByteArray& filePath) const;
    QByteArray NameAt(int row) const;

    QByteArray path_;
    // The file chosen without an entry, until an entry is selected or another folder is shown.
    QByteArray unlisted_;
    FolderLoader loader_{this};
};
