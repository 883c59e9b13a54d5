#pragma once

#include "main_window/lists/folder_loader.h"

#include <QListWidget>
#include <QString>
#include <chrono>

// The folder's "*.mid" files, matched in any case, dot files included.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Shows the directory's files with nothing selected; false, and the list left as it was,
    // when the directory cannot be read. A folder too slow to answer at once is shown when it
    // has been read; until then this returns false and the list stays as it was.
    bool SetPath(const QString& directory);
    // The selected entry's name without its directory; empty when none is selected. Together
    // with Path() and EncodeFileName (file_names.h) it gives the file's exact bytes.
    QString FileName() const;

    // How long SetPath waits for a folder before it lets the window go on.
    void SetPatience(std::chrono::milliseconds patience) { loader_.SetPatience(patience); }
    bool IsReading() const { return loader_.IsPending(); }

signals:
    // An entry was selected by mouse or keyboard.
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowFiles(const QString& path, const QStringList& names);

    QString path_;
    FolderLoader loader_{this};
};
