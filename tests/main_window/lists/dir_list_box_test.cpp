/*
 * Checks DirListBox, the folder list that shows the chain of folders from / down to the current
 * one and then that folder's subfolders, against a real temporary tree. Most tests set a long
 * patience first so SetPath finishes its read before returning; the slow-folder test sets zero to
 * reach the late path. A QSignalSpy on Change counts moves, and where order matters a lambda
 * records Path() as Change fires, proving the path is updated before the signal. Failed opens must
 * leave Path, the shown rows and the signal count as they were.
 */
#include "main_window/lists/dir_list_box.h"
#include "main_window/lists/list_contents.h"
#include "main_window/lists/temp_tree.h"

#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

namespace {

// Reads the nesting level stored under DepthRole for every row, top to bottom, so a test can
// compare the whole pattern at once.
QList<int> Depths(const QListWidget& list) {
    QList<int> depths;
    for (int row = 0; row < list.count(); ++row) {
        depths.append(list.item(row)->data(DirListBox::DepthRole).toInt());
    }
    return depths;
}

// Returns the first row whose shown text equals text, or -1 when none does.
int RowOf(const QListWidget& list, const QString& text) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->text() == text) {
            return row;
        }
    }
    return -1;
}

} // namespace

class DirListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // init runs before each test, so every test gets a new tree and the chmod and rmdir calls
        // of one test cannot reach another.
        dir_ = std::make_unique<temp_tree::Folder>();
        QVERIFY(dir_->isValid());
        root_ = dir_->path();
        // A trailing / makes a folder. The other entries give what the listing must sort or skip:
        // names that differ by case and by number, a dot folder and a plain file that must not
        // appear, the entry shortcut that the data rows open as a link, and a Japanese name with a
        // space.
        for (const char* entry :
             {"music/", "music/alb10/", "music/Alb2/", "music/alb1/", "music/.cache/",
              "music/notes.mid", "music/shortcut->alb1", "music/曲 集/", "a/", "b/", "b/deep/"}) {
            temp_tree::Make(root_.toStdString(), entry);
        }
    }

    void showsThePathFromTheRootDownThenItsSubfolders() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        QSignalSpy changes(&list, &DirListBox::Change);
        // A folder read within the patience makes SetPath return true and emit exactly one Change.
        QVERIFY(list.SetPath(root_ + "/music"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(list.Path(), root_ + "/music");

        // Expected rows are every component of root_ from / down to music, then its subfolders
        // sorted ignoring case with numbers read by value (alb1, Alb2, alb10), without .cache or
        // notes.mid. For a root_ of /tmp/x the chain is /, tmp, x, music, so depth is 4.
        QStringList chain{"/"};
        chain.append(QString::fromUtf8(root_).split(u'/', Qt::SkipEmptyParts));
        chain.append("music");
        const int depth = int(chain.size());
        QCOMPARE(Shown(list), (chain + QStringList{"alb1", "Alb2", "alb10", "shortcut", "曲 集"}));
        // Chain rows nest 0, 1, 2 and so on, and the five subfolders sit one level below the last
        // chain row. With depth 4 this gives 0,1,2,3,4,4,4,4,4, and the current row is 3, music
        // itself.
        QList<int> depths;
        for (int i = 0; i < depth; ++i) {
            depths.append(i);
        }
        depths.append(QList<int>(5, depth));
        QCOMPARE(Depths(list), depths);
        QCOMPARE(list.currentRow(), depth - 1);
        QVERIFY(list.currentItem()->isSelected());
        // FolderRole holds a row's folder as bytes; the top row's is /.
        QCOMPARE(list.item(0)->data(DirListBox::FolderRole).toByteArray(), QByteArray("/"));
    }

    void theRootShowsOnlyItself() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        // At / the chain is the single row /, which is also the current row, and every other row
        // is a subfolder of / at depth 1.
        QVERIFY(list.SetPath("/"));
        QCOMPARE(list.Path(), QByteArray("/"));
        QCOMPARE(list.item(0)->text(), QStringLiteral("/"));
        QCOMPARE(list.currentRow(), 0);
        QVERIFY(Depths(list).mid(1) == QList<int>(list.count() - 1, 1));
    }

    void openingAFolderMovesThereAndTellsOfIt_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Enter on a sub-folder") << "enter"
                                               << "alb10" << QByteArray("/music/alb10");
        QTest::newRow("double click on a sub-folder") << "double"
                                                      << "Alb2" << QByteArray("/music/Alb2");
        QTest::newRow("Enter on a link") << "enter"
                                         << "shortcut" << QByteArray("/music/shortcut");
        QTest::newRow("Enter on a Japanese name") << "enter"
                                                  << "曲 集" << QByteArray("/music/曲 集");
        QTest::newRow("double click on the parent") << "double"
                                                    << "TEMP" << QByteArray("");
        // Enter on the current folder's own row still counts as opening it: Path stays /music but
        // one Change is expected.
        QTest::newRow("keypad Enter on the current folder") << "keypad"
                                                            << "music" << QByteArray("/music");
    }

    void openingAFolderMovesThereAndTellsOfIt() {
        QFETCH(QString, how);
        QFETCH(QString, entry);
        QFETCH(QByteArray, expected);
        // For TEMP the row to open is the one named after root_'s last component, the parent of
        // music, and the empty expected suffix makes the goal root_ itself.
        if (entry == "TEMP") {
            entry = QFileInfo(QString::fromUtf8(root_)).fileName();
        }
        DirListBox list;
        list.SetPatience(AmplePatience);
        // A fixed size and a shown window give visualItemRect real points for the mouse rows, and
        // qWaitForWindowExposed makes sure input reaches the list.
        list.resize(300, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.SetPath(root_ + "/music"));
        // The spy and lambda attach after the first SetPath so its Change is not counted.
        QSignalSpy changes(&list, &DirListBox::Change);
        QByteArray pathAtChange;
        connect(&list, &DirListBox::Change, &list, [&] { pathAtChange = list.Path(); });

        const int row = RowOf(list, entry);
        QVERIFY(row >= 0);
        if (how == "double") {
            // A double click is a click and then a second press that the system calls double.
            const QPoint centre = list.visualItemRect(list.item(row)).center();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
        } else {
            // Home puts the current row at 0, so row presses of Down land on the target.
            QTest::keyClick(&list, Qt::Key_Home);
            for (int i = 0; i < row; ++i) {
                QTest::keyClick(&list, Qt::Key_Down);
            }
            QCOMPARE(changes.count(), 0); // moving about is not opening
            QTest::keyClick(&list, how == "keypad" ? Qt::Key_Enter : Qt::Key_Return,
                            how == "keypad" ? Qt::KeypadModifier : Qt::NoModifier);
        }
        // Whichever way it was opened, one Change fires and the new current row is the opened
        // folder's name, the last chain row.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(list.Path(), root_ + expected);
        QCOMPARE(pathAtChange, root_ + expected);
        QCOMPARE(list.currentItem()->text(),
                 QFileInfo(QString::fromUtf8(root_ + expected)).fileName());
    }

    void aFolderThatCannotBeOpenedChangesNothing_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("denyReading");
        // Each row names a target that cannot be listed: missing, a plain file, or a folder whose
        // mode is cleared to 0.
        QTest::newRow("vanished") << QByteArray("/gone") << false;
        QTest::newRow("a file") << QByteArray("/music/notes.mid") << false;
        QTest::newRow("no permission") << QByteArray("/a") << true;
    }

    void aFolderThatCannotBeOpenedChangesNothing() {
        QFETCH(QByteArray, folder);
        QFETCH(bool, denyReading);
        if (denyReading) {
            // Root ignores the cleared mode, so the no-permission row would open.
            if (geteuid() == 0) {
                QSKIP("permissions do not stop root from reading");
            }
            QVERIFY(chmod((root_ + folder).constData(), 0) == 0);
        }
        DirListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(root_ + "/music"));
        const QStringList before = Shown(list);
        QSignalSpy changes(&list, &DirListBox::Change);
        QVERIFY(!list.SetPath(root_ + folder));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(list.Path(), root_ + "/music");
        QCOMPARE(Shown(list), before);
        // The mode is put back so the tree can be walked again when it is removed.
        chmod((root_ + folder).constData(), 0755);
    }

    void openingAFolderRemovedSinceChangesNothing() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.SetPath(root_ + "/music"));
        const QStringList before = Shown(list);
        // The folder goes after the listing was made, so its row is still shown when Return is
        // pressed on it.
        QVERIFY(rmdir((root_ + "/music/alb10").constData()) == 0);
        QSignalSpy changes(&list, &DirListBox::Change);
        list.setCurrentRow(RowOf(list, "alb10"));
        QTest::keyClick(&list, Qt::Key_Return);
        // Opening the stale row fails quietly: no Change, and the listing is not refreshed.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(list.Path(), root_ + "/music");
        QCOMPARE(Shown(list), before);
    }

    void aDriveReturnsToTheFolderLastShownOnIt() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        // SetDrive remembers the last folder shown on each drive: /b is left at /b/deep, so
        // returning to /b goes back there with one Change, while /a, never left below its top,
        // returns to /a.
        QVERIFY(list.SetDrive(root_ + "/a"));
        QCOMPARE(list.Path(), root_ + "/a");
        QVERIFY(list.SetDrive(root_ + "/b"));
        QVERIFY(list.SetPath(root_ + "/b/deep"));
        QVERIFY(list.SetDrive(root_ + "/a"));
        QCOMPARE(list.Path(), root_ + "/a");

        QSignalSpy changes(&list, &DirListBox::Change);
        QVERIFY(list.SetDrive(root_ + "/b"));
        QCOMPARE(list.Path(), root_ + "/b/deep");
        QCOMPARE(changes.count(), 1);

        // The remembered folder has gone: the drive's top is next best.
        QVERIFY(list.SetDrive(root_ + "/a"));
        // The folder is removed while /a is shown, so the list is not showing it.
        QVERIFY(rmdir((root_ + "/b/deep").constData()) == 0);
        QVERIFY(list.SetDrive(root_ + "/b"));
        QCOMPARE(list.Path(), root_ + "/b");
    }

    void aVanishedDriveChangesNothing() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(root_ + "/music"));
        const QStringList before = Shown(list);
        QSignalSpy changes(&list, &DirListBox::Change);
        // A drive path that does not exist and an empty one both fail, and neither moves the list.
        QVERIFY(!list.SetDrive(root_ + "/media/gone"));
        QVERIFY(!list.SetDrive(QByteArray()));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(list.Path(), root_ + "/music");
        QCOMPARE(Shown(list), before);
    }

    void aFolderNameThatIsNotTextStillOpens() {
        // The folder name ends in two bytes that are not valid UTF-8; the row shows each as a
        // replacement character.
        const std::string odd = root_.toStdString() + "/music/odd\xff\xfe";
        temp_tree::MakeFolder(odd);
        temp_tree::WriteFile(odd + "/inside.mid");
        DirListBox list;
        list.SetPatience(AmplePatience);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.SetPath(root_ + "/music"));
        const int row =
            RowOf(list, QString("odd") + QChar::ReplacementCharacter + QChar::ReplacementCharacter);
        QVERIFY(row >= 0);
        list.setCurrentRow(row);
        QTest::keyClick(&list, Qt::Key_Return);
        // Opening that row must give Path as the exact bytes on disk, not the shown text.
        QCOMPARE(list.Path(), QByteArray::fromStdString(odd));
    }

    void aSlowFolderIsMovedToWhenItHasBeenRead() {
        DirListBox list;
        // The first SetPath uses the long patience so /a is in place before the spy and lambda
        // attach.
        list.SetPatience(AmplePatience);
        QVERIFY(list.SetPath(root_ + "/a"));
        QSignalSpy changes(&list, &DirListBox::Change);
        QByteArray pathAtChange;
        connect(&list, &DirListBox::Change, &list, [&] { pathAtChange = list.Path(); });
        // With zero patience SetPath may return false before the read ends, with nothing moved
        // yet; if the read finished at once it returns true and the checks inside are skipped.
        list.SetPatience(std::chrono::milliseconds(0));
        if (!list.SetPath(root_ + "/music")) {
            QCOMPARE(changes.count(), 0);
            QCOMPARE(list.Path(), root_ + "/a");
        }
        // QTRY_COMPARE runs the event loop until the late Change arrives; by then Path must be
        // /music and the subfolders listed.
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(pathAtChange, root_ + "/music");
        QVERIFY(RowOf(list, "alb10") >= 0);
    }

    void theForeColourChangesTheTextOnly() {
        DirListBox list;
        list.SetPatience(AmplePatience);
        const QColor background = list.palette().color(QPalette::Base);
        // The text colour is set in both the active and the disabled groups and the background is
        // left alone; a later call replaces it.
        list.SetForeColor(QColor(128, 128, 128));
        QCOMPARE(list.palette().color(QPalette::Active, QPalette::Text), QColor(128, 128, 128));
        QCOMPARE(list.palette().color(QPalette::Disabled, QPalette::Text), QColor(128, 128, 128));
        QCOMPARE(list.palette().color(QPalette::Base), background);
        list.SetForeColor(Qt::black);
        QCOMPARE(list.palette().color(QPalette::Text), QColor(Qt::black));
    }

private:
    // Owns the temporary tree; replacing it in init discards the previous test's tree.
    std::unique_ptr<temp_tree::Folder> dir_;
    // The tree's path as bytes, the form in which DirListBox takes and returns paths.
    QByteArray root_;
};

QTEST_MAIN(DirListBoxTest)
#include "dir_list_box_test.moc"
