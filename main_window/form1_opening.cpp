#include "form1.h"
#include "main_window/lists/dir_list_box.h"
#include "main_window/lists/drive_list_box.h"
#include "main_window/lists/file_list_box.h"
#include "main_window/lists/file_names.h"
#include "main_window/lists/path_join.h"
#include "main_window/opening/file_uri.h"
#include "main_window/opening/path_kind.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace {

struct Dropped {
    enum class Kind { Nothing, File, Folder };
    Kind kind = Kind::Nothing;
    QByteArray path;
};

// Long enough for any local disk, short enough that a drag over the window
// from a mount that stops answering is refused at once.
constexpr std::chrono::milliseconds DropPatience{150};

// One local file or folder that is there. Text, a remote URL and several files are refused:
// of several, none is more the one to play than the others.
Dropped WhatIsDropped(const QMimeData& data, PathKinds& kinds) {
    if (!data.hasUrls() || data.urls().size() != 1) {
        return {};
    }
    // Encoded, the URL keeps the bytes of a name that is not UTF-8.
    const auto path = LocalPathOfFileUri(data.urls().first().toEncoded().toStdString());
    if (!path) {
        return {};
    }
    switch (kinds.Of(*path, DropPatience)) {
    case PathKind::File:
        return {Dropped::Kind::File, QByteArray::fromStdString(*path)};
    case PathKind::Folder:
        return {Dropped::Kind::Folder, QByteArray::fromStdString(*path)};
    case PathKind::Missing:
    case PathKind::NoAnswer:
        break;
    }
    return {};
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

void Form1::OpenPath(const QByteArray& path) {
    // A path that does not answer at once is taken for a file: PLAY then says why it cannot
    // play it, after its own wait.
    if (pathKinds_.Of(path.toStdString(), DropPatience) == PathKind::Folder) {
        OpenFolder(path);
    } else {
        OpenFile(path);
    }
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

bool Form1::Takes(const QMimeData& dragged) {
    if (unloaded_) {
        return false;
    }
    switch (WhatIsDropped(dragged, pathKinds_).kind) {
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

// Refused at once, so that the pointer says so while it is over the window. The file
// system is asked once a drag, as it enters, not at every move of the pointer.
void Form1::dragEnterEvent(QDragEnterEvent* event) {
    dragTaken_ = event->mimeData() && Takes(*event->mimeData());
    dragMoveEvent(event);
}

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (!dragTaken_) {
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
    const Dropped dropped = WhatIsDropped(*event->mimeData(), pathKinds_);
    QMetaObject::invokeMethod(
        this,
        [this, dropped] {
            WhenIdle([this, dropped] {
                dropped.kind == Dropped::Kind::File ? OpenFile(dropped.path)
                                                    : OpenFolder(dropped.path);
            });
        },
        Qt::QueuedConnection);
}
