#pragma once

#include <QListWidget>
#include <QString>

// The folder's "*.mid" files, matched in any case, dot files included.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString Path() const { return path_; }
    // Shows the directory's files with nothing selected; false, and the list
    // left as it was, when the directory cannot be read.
    bool SetPath(const QString& directory);
    // The selected entry's name without its directory; empty when none is selected.
    QString FileName() const;

signals:
    // An entry was selected by mouse or keyboard.
    void Click();

private:
    QString path_;
};
