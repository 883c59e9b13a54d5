/*
 * Checks DriveListBox, the combo box of mounted drives, mostly with a fixed mount table so
 * captions and choices do not depend on the machine; the first test reads the real one. ShowDrives
 * fills the rows and ShowDriveOf picks the drive holding a path without emitting Change. Change is
 * expected when the shown drive really moves, by a key or by a new table that drops it, and not
 * when the same drive is chosen again or kept.
 */
#include "main_window/lists/drive_list_box.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each entry pairs a mount point with a label, empty meaning none. The last mount point holds a
// byte that is not valid UTF-8, shown as U+FFFD.
std::vector<MountedDrive> Table() {
    return {
        {"/", "system"}, {"/home", ""}, {"/media/ann/MY STICK", "MY STICK"}, {"/mnt/odd\xff", ""}};
}

// A drive list of the table above on the drive that holds `path`, and the drive it showed at
// each Change().
struct WatchedDrives {
    // The table and starting drive are set before Change is connected, so atChange starts empty
    // and records Drive() at each later Change.
    explicit WatchedDrives(const QByteArray& path) {
        drives.ShowDrives(Table());
        drives.ShowDriveOf(path);
        QObject::connect(&drives, &DriveListBox::Change, &drives,
                         [this] { atChange.append(drives.Drive()); });
    }
    DriveListBox drives;
    QList<QByteArray> atChange;
};

} // namespace

class DriveListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void listsThisMachinesRootAndStartsOnTheCurrentDirectorysDrive() {
        DriveListBox drives;
        // Without ShowDrives the list holds this machine's mounts, with / in row 0 and the mount
        // point bytes as item data.
        QVERIFY(drives.count() >= 1);
        QCOMPARE(drives.itemData(0).toByteArray(), QByteArray("/"));
        QSignalSpy changes(&drives, &DriveListBox::Change);
        // ShowDriveOf picks the drive whose mount point begins the path and emits no Change.
        drives.ShowDriveOf(QDir::currentPath().toUtf8());
        QVERIFY(QDir::currentPath().toUtf8().startsWith(drives.Drive()));
        QCOMPARE(changes.count(), 0);
    }

    void showsEachDriveByMountPointAndLabel() {
        DriveListBox drives;
        drives.ShowDrives(Table());
        QStringList captions;
        for (int i = 0; i < drives.count(); ++i) {
            captions.append(drives.itemText(i));
        }
        // A non-empty label follows the mount point in brackets, and the current drive starts at
        // row 0.
        QCOMPARE(captions, (QStringList{"/ [system]", "/home", "/media/ann/MY STICK [MY STICK]",
                                        "/mnt/odd\uFFFD"}));
        QCOMPARE(drives.Drive(), QByteArray("/"));
    }

    void showsTheDriveThatHoldsAPath_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("drive");
        // The drive is the longest mount point that is the path itself or a whole-folder prefix of
        // it, else /. MY STICKER only shares letters with MY STICK, so it gets /; dot steps are
        // folded first, so /home/../media/ann/MY STICK/x/.. reaches the stick.
        QTest::newRow("the root") << QByteArray("/") << QByteArray("/");
        QTest::newRow("a folder on the root") << QByteArray("/usr/share") << QByteArray("/");
        QTest::newRow("home") << QByteArray("/home/ann/music") << QByteArray("/home");
        QTest::newRow("a mount point with a space")
            << QByteArray("/media/ann/MY STICK") << QByteArray("/media/ann/MY STICK");
        QTest::newRow("inside it")
            << QByteArray("/media/ann/MY STICK/songs") << QByteArray("/media/ann/MY STICK");
        QTest::newRow("a name that only starts alike")
            << QByteArray("/media/ann/MY STICKER") << QByteArray("/");
        QTest::newRow("dot steps")
            << QByteArray("/home/../media/ann/MY STICK/x/..") << QByteArray("/media/ann/MY STICK");
        QTest::newRow("a mount point that is not text")
            << QByteArray("/mnt/odd\xff/songs") << QByteArray("/mnt/odd\xff");
    }

    void showsTheDriveThatHoldsAPath() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, drive);
        DriveListBox drives;
        drives.ShowDrives(Table());
        QSignalSpy changes(&drives, &DriveListBox::Change);
        drives.ShowDriveOf(path);
        QCOMPARE(drives.Drive(), drive);
        QCOMPARE(changes.count(), 0);
    }

    void choosingAnotherDriveTellsOfIt() {
        WatchedDrives watched("/home/ann");
        // Down moves from /home in row 1 to the stick in row 2, and Change reports it.
        QTest::keyClick(&watched.drives, Qt::Key_Down);
        QCOMPARE(watched.atChange, QList<QByteArray>{"/media/ann/MY STICK"});

        // Choosing the drive already shown is no change.
        emit watched.drives.activated(watched.drives.currentIndex());
        QCOMPARE(watched.atChange.size(), 1);
    }

    void listingAgainKeepsTheChosenDrive() {
        WatchedDrives watched("/media/ann/MY STICK");
        auto table = Table();
        table.erase(table.begin() + 1);
        // The table loses /home, above the chosen stick; the stick stays chosen and no Change
        // fires.
        watched.drives.ShowDrives(table);
        QCOMPARE(watched.drives.Drive(), QByteArray("/media/ann/MY STICK"));
        QVERIFY(watched.atChange.isEmpty());
    }

    void aDriveTakenAwayFallsBackToTheFirstAndTellsOfIt() {
        WatchedDrives watched("/media/ann/MY STICK");
        // The new table drops the stick, so the list falls back to row 0, /, with one Change.
        watched.drives.ShowDrives({{"/", ""}, {"/home", ""}});
        QCOMPARE(watched.drives.Drive(), QByteArray("/"));
        QCOMPARE(watched.atChange, QList<QByteArray>{"/"});

        // The fallback is now the drive shown: choosing it again is no change.
        emit watched.drives.activated(watched.drives.currentIndex());
        QCOMPARE(watched.atChange.size(), 1);
        // Nor is an empty mount table, which leaves nothing to move to.
        watched.drives.ShowDrives({});
        QCOMPARE(watched.atChange.size(), 1);
    }

    void theForeColourChangesTheTextOnly() {
        DriveListBox drives;
        const QColor background = drives.palette().color(QPalette::Base);
        // Both Text and ButtonText take the colour; Base, the background, is untouched.
        drives.SetForeColor(QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::Text), QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::ButtonText), QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::Base), background);
    }
};

QTEST_MAIN(DriveListBoxTest)
#include "drive_list_box_test.moc"
