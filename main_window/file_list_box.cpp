/*
 * Lists a directory's "*.mid" files for single selection and turns each change to a real current
 * row into Click.
 */
#include "file_list_box.h"

#include <QDir>

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means no current entry, which is no click.
        if (row >= 0) {
            emit Click();
        }
    });
}

bool FileListBox::SetPath(const QString& directory) {
    QDir dir(directory);
    if (!dir.exists() || !dir.isReadable()) {
        return false;
    }
    const auto names = dir.entryList({"*.mid"}, QDir::Files | QDir::Hidden | QDir::System,
                                     QDir::Name | QDir::IgnoreCase);
    // Refilling never signals a click.
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
    setCurrentRow(-1);
    path_ = dir.absolutePath();
    return true;
}

QString FileListBox::FileName() const {
    const auto* item = currentItem();
    // A current item may be unselected, which counts as none.
    return item && item->isSelected() ? item->text() : QString();
}
