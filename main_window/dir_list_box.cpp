/*
 * Shows the current directory's absolute path as the first item, then its sub-folder names sorted
 * without regard to case. Each item's UserRole holds its full path, and activating an item moves
 * to that path through SetPath.
 */
#include "dir_list_box.h"

#include <QDir>
#include <QPalette>

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        SetPath(item->data(Qt::UserRole).toString());
    });
}

bool DirListBox::SetPath(const QString& directory) {
    QDir dir(directory);
    // Checked before clear(), so a failed move leaves the list and path_ as they were.
    if (!dir.exists() || !dir.isReadable()) {
        return false;
    }
    clear();
    const QString path = dir.absolutePath();
    auto* here = new QListWidgetItem(path, this);
    here->setData(Qt::UserRole, path);
    for (const auto& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                          QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(name, this);
        item->setData(Qt::UserRole, dir.filePath(name));
    }
    path_ = path;
    emit Change();
    return true;
}

// Goes to the mount point itself, with SetPath's checks.
bool DirListBox::SetDrive(const QString& mountPoint) { return SetPath(mountPoint); }

void DirListBox::SetForeColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}
