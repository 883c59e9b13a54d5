#include "main_window/lists/drive_list_box.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

class DriveListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void listsThisMachinesRootAndStartsOnTheCurrentDirectorysDrive() {
        DriveListBox drives;
        QVERIFY(drives.count() >= 1);
        QCOMPARE(drives.itemData(0).toByteArray(), QByteArray("/"));
        QSignalSpy changes(&drives, &DriveListBox::Change);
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
        QCOMPARE(captions, (QStringList{"/ [system]", "/home", "/media/ann/MY STICK [MY STICK]",
                                        "/mnt/odd\uFFFD"}));
        QCOMPARE(drives.Drive(), QByteArray("/"));
    }

    void showsTheDriveThatHoldsAPath_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("drive");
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
        DriveListBox drives;
        drives.ShowDrives(Table());
        drives.ShowDriveOf("/home/ann");
        QSignalSpy changes(&drives, &DriveListBox::Change);
        QByteArray driveAtChange;
        connect(&drives, &DriveListBox::Change, &drives, [&] { driveAtChange = drives.Drive(); });

        QTest::keyClick(&drives, Qt::Key_Down);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(driveAtChange, QByteArray("/media/ann/MY STICK"));

        // Choosing the drive already shown is no change.
        emit drives.activated(drives.currentIndex());
        QCOMPARE(changes.count(), 1);
    }

    void listingAgainKeepsTheChosenDrive() {
        DriveListBox drives;
        drives.ShowDrives(Table());
        drives.ShowDriveOf("/media/ann/MY STICK");
        QSignalSpy changes(&drives, &DriveListBox::Change);
        auto table = Table();
        table.erase(table.begin() + 1);
        drives.ShowDrives(table);
        QCOMPARE(drives.Drive(), QByteArray("/media/ann/MY STICK"));
        QCOMPARE(changes.count(), 0);
    }

    void aDriveTakenAwayFallsBackToTheFirstAndTellsOfIt() {
        DriveListBox drives;
        drives.ShowDrives(Table());
        drives.ShowDriveOf("/media/ann/MY STICK");
        QSignalSpy changes(&drives, &DriveListBox::Change);
        QByteArray driveAtChange;
        connect(&drives, &DriveListBox::Change, &drives, [&] { driveAtChange = drives.Drive(); });

        drives.ShowDrives({{"/", ""}, {"/home", ""}});
        QCOMPARE(drives.Drive(), QByteArray("/"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(driveAtChange, QByteArray("/"));

        // The fallback is now the drive shown: choosing it again is no change.
        emit drives.activated(drives.currentIndex());
        QCOMPARE(changes.count(), 1);
        // Nor is an empty mount table, which leaves nothing to move to.
        drives.ShowDrives({});
        QCOMPARE(changes.count(), 1);
    }

    void theForeColourChangesTheTextOnly() {
        DriveListBox drives;
        const QColor background = drives.palette().color(QPalette::Base);
        drives.SetForeColor(QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::Text), QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::ButtonText), QColor(10, 20, 30));
        QCOMPARE(drives.palette().color(QPalette::Base), background);
    }

private:
    static std::vector<MountedDrive> Table() {
        return {{"/", "system"},
                {"/home", ""},
                {"/media/ann/MY STICK", "MY STICK"},
                {"/mnt/odd\xff", ""}};
    }
};

QTEST_MAIN(DriveListBoxTest)
#include "drive_list_box_test.moc"
