/*
 * Asks Qt's accessibility layer about each control of a window loaded on a folder holding one
 * song, and compares names, roles, descriptions and the volume bar's access key with fixed values.
 * init makes a new window and cleanup drops it, so each case starts with no song chosen and the
 * volume at 0.
 */
#include "main_window/volume_description.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QKeySequence>
#include <QScrollBar>

using namespace Qt::StringLiterals;

// What a screen reader learns of each control: its name, its role, the volume in decibels and
// the key that the volume label shows.
class Form1Accessibility : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;

    // Looks the control up by object name in the current window; the interface returned belongs to
    // Qt, and is null when Qt has none, which each case checks before using it.
    QAccessibleInterface* Accessible(const char* name) const {
        return QAccessible::queryAccessibleInterface(window->Control(name));
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
    }
    void cleanup() { window.reset(); }

    void everyControlHasANameAndARole_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::newRow("File1") << "File1" << u"ファイル"_s << QAccessible::List;
        QTest::newRow("Dir1") << "Dir1" << u"フォルダー"_s << QAccessible::List;
        QTest::newRow("PLAY") << "Command1" << u"PLAY"_s << QAccessible::Button;
        QTest::newRow("STOP") << "Command2" << u"STOP"_s << QAccessible::Button;
        // The bar has no text of its own; its name is the same text the Volume label gives in the
        // row below.
        QTest::newRow("volume bar, named by its label")
            << "HScroll1" << u"Volume:"_s << QAccessible::ScrollBar;
        QTest::newRow("volume label") << "Label2" << u"Volume:"_s << QAccessible::StaticText;
        // The figure shows the volume's value, 0 in a new window.
        QTest::newRow("volume figure") << "Label3" << u"0"_s << QAccessible::StaticText;
    }
    void everyControlHasANameAndARole() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QAccessibleInterface* accessible = Accessible(qPrintable(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), role);
    }

    void theDriveListIsNamedByTheDriveShownAndDescribedAsADrive() {
        QAccessibleInterface* drives = Accessible("Drive1");
        QVERIFY(drives);
        QCOMPARE(drives->role(), QAccessible::ComboBox);
        // The drive list's name follows whatever drive it shows, so it is compared with its
        // current text rather than a fixed string.
        QCOMPARE(drives->text(QAccessible::Name),
                 window->Control<DriveListBox>("Drive1")->currentText());
        QCOMPARE(drives->text(QAccessible::Description), u"ドライブ"_s);
    }

    void theTitleIsNamedByTheSongChosen() {
        QAccessibleInterface* title = Accessible("Label1");
        QVERIFY(title);
        QCOMPARE(title->role(), QAccessible::StaticText);
        // With no song chosen the title label is empty, and its accessible name is too.
        QCOMPARE(title->text(QAccessible::Name), QString());
        window->Select("song.mid");
        QCOMPARE(title->text(QAccessible::Name), QString("Song"));
    }

    void theVolumeBarOffersTheLabelsAccessKey() {
        QAccessibleInterface* bar = Accessible("HScroll1");
        QVERIFY(bar);
        // Compared as key sequences, so however the text spells Alt+V, it matches.
        QCOMPARE(QKeySequence(bar->text(QAccessible::Accelerator)),
                 QKeySequence(Qt::ALT | Qt::Key_V));
    }

    void theVolumeBarIsDescribedInDecibels_data() {
        QTest::addColumn<int>("hundredths");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("quietest") << -2000 << "-20.0 dB";
        QTest::newRow("quieter") << -600 << "-6.0 dB";
        // One hundredth below zero rounds to 0.0 but keeps its minus sign, unlike 0 itself.
        QTest::newRow("a hundredth below") << -1 << "-0.0 dB";
        QTest::newRow("as recorded") << 0 << "0.0 dB";
        // Values above zero take a plus sign: 1250 hundredths is +12.5 dB.
        QTest::newRow("louder by a fraction") << 1250 << "+12.5 dB";
        QTest::newRow("loudest") << 2000 << "+20.0 dB";
    }
    void theVolumeBarIsDescribedInDecibels() {
        QFETCH(int, hundredths);
        QFETCH(QString, spoken);
        QAccessibleInterface* bar = Accessible("HScroll1");
        QVERIFY(bar);
        // A new window's bar stands at 0 before setValue.
        QCOMPARE(bar->text(QAccessible::Description), QString("0.0 dB"));
        window->Control<QScrollBar>("HScroll1")->setValue(hundredths);
        QCOMPARE(bar->text(QAccessible::Description), spoken);
        // DecibelText gives the same string on its own as the bar's description.
        QCOMPARE(DecibelText(hundredths), spoken);
    }
};

QTEST_MAIN(Form1Accessibility)
#include "form1_accessibility_test.moc"
