#include "file_list_box.h"

#include "main_window/lists/file_names.h"
#include "main_window/lists/folder_reader.h"

#include <QKeyEvent>

namespace {

// Holds a name whose bytes are not all text; other entries are their own text.
constexpr int NameRole = Qt::UserRole;

} // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of text: laying out thousands of them stays cheap.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!selectedItems().isEmpty()) {
            emit Click();
        }
    });
}

bool FileListBox::SetPath(const QString& directory) {
    const QString path = AbsoluteFolder(directory);
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray bytes = EncodeFileName(path);
    const auto outcome =
        loader_.Load([bytes] { return SortedListing(ReadMidiFileNames(bytes.toStdString())); },
                     [this, path](QStringList names) { ShowFiles(path, names); });
    return outcome == FolderLoader::Outcome::Shown;
}

void FileListBox::ShowFiles(const QString& path, const QStringList& names) {
    {
        // A refill is not the user's choice of a file.
        const QSignalBlocker quiet(this);
        clear();
        QStringList shown;
        shown.reserve(names.size());
        for (const auto& name : names) {
            shown.append(DisplayFileName(name));
        }
        addItems(shown);
        for (qsizetype row = 0; row < names.size(); ++row) {
            if (shown[row] != names[row]) {
                item(static_cast<int>(row))->setData(NameRole, names[row]);
            }
        }
        setCurrentRow(-1);
    }
    scrollToTop();
    path_ = path;
}

QString FileListBox::FileName() const {
    const auto selected = selectedItems();
    if (selected.isEmpty()) {
        return {};
    }
    const QVariant name = selected.first()->data(NameRole);
    return name.isValid() ? name.toString() : selected.first()->text();
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    // The list may hold a current row that is not selected (the view puts one there when it
    // takes the focus); the first arrow key should choose that row, not step past it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    QListWidgetItem* current = currentItem();
    if (arrow && event->modifiers() == Qt::NoModifier && current && !current->isSelected()) {
        setCurrentItem(current, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
