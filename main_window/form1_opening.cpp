#include "form1.h"
#include "main_window/lists/dir_list_box.h"
#include "main_window/lists/drive_list_box.h"
#include "main_window/lists/file_list_box.h"
#include "main_window/lists/file_names.h"
#include "main_window/lists/path_join.h"
#include "main_window/opening/file_uri.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <sys/stat.h>
#include <utility>

namespace {

struct Dropped {
    enum class Kind { Nothing, File, Folder };
    Kind kind = Kind::Nothing;
    QByteArray path;
};

// One local file or folder that is there. Text, a remote URL and several files are refused:
// of several, none is more the one to play than the others.
Dropped WhatIsDropped(const QMimeData& data) {
    if (!data.hasUrls() || data.urls().size() != 1) {
        return {};
    }
    // Encoded, the URL keeps the bytes of a name that is not UTF-8.
    const auto path = LocalPathOfFileUri(data.urls().first().toEncoded().toStdString());
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0) {
        return {};
    }
    return {S_ISDIR(info.st_mode) ? Dropped::Kind::Folder : Dropped::Kind::File,
            QByteArray::fromStdString(*path)};
}

// Copied, never moved: a file manager deletes what it moved.
bool AcceptAsCopy(QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

void Form1::OpenFile(const QByteArray& filePath) {
    waitingFile_ = filePath;
    OpenWaitingFile();
}

// A message box asks the person something first, and PLAY's own box must not pile on top of
// it: the file waits until no box is open.
void Form1::OpenWaitingFile() {
    if (waitingFile_.isEmpty() || unloaded_) {
        OpenWhenNoBox->stop();
        return;
    }
    if (QApplication::activeModalWidget()) {
        if (!OpenWhenNoBox->isActive()) {
            OpenWhenNoBox->start();
        }
        return;
    }
    OpenWhenNoBox->stop();
    const QByteArray file = std::exchange(waitingFile_, {});
    if (IsPlaying()) {
        Guarded(&Form1::Command2_Click);
    }
    MoveListsTo(FolderOf(file));
    File1->Choose(file);
    Guarded(&Form1::Command1_Click);
}

void Form1::OpenFolder(const QByteArray& folder) {
    if (unloaded_ || IsPlaying()) {
        return;
    }
    MoveListsTo(AbsoluteFolder(folder));
}

// The lists follow as they follow a person's choice of a folder: Dir1's change refills File1.
void Form1::MoveListsTo(const QByteArray& folder) {
    Drive1->ShowDriveOf(folder);
    Dir1->SetPath(folder);
}

bool Form1::Takes(const QMimeData& dragged) const {
    if (unloaded_) {
        return false;
    }
    switch (WhatIsDropped(dragged).kind) {
    case Dropped::Kind::File:
        return true;
    case Dropped::Kind::Folder:
        // The lists are locked while a song plays.
        return !IsPlaying();
    case Dropped::Kind::Nothing:
        break;
    }
    return false;
}

// Refused at once, so that the pointer says so while it is over the window.
void Form1::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData() || !Takes(*event->mimeData())) {
        event->ignore();
        return;
    }
    AcceptAsCopy(event);
}

void Form1::dropEvent(QDropEvent* event) {
    if (!event->mimeData() || !Takes(*event->mimeData()) || !AcceptAsCopy(event)) {
        event->ignore();
        return;
    }
    // Opened once the drop is over: the file manager waits for its end, and PLAY may open a box.
    const Dropped dropped = WhatIsDropped(*event->mimeData());
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            dropped.kind == Dropped::Kind::File ? OpenFile(dropped.path) : OpenFolder(dropped.path);
        },
        Qt::QueuedConnection);
}
