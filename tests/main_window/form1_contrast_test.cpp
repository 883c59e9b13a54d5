/*
 * Checks that every piece of text in the main window stays readable against what it is drawn on.
 * It first pins down ContrastRatio on known colour pairs. It then drives a loaded window through
 * load, file click, PLAY and STOP under the saved theme and a dark one, and measures each
 * control's text roles against its background roles. Test rows share one temporary folder holding
 * a song file. Each row may switch the application palette, and cleanup restores the palette
 * captured at start so a dark row cannot leak into the next.
 */
#include "main_window/contrast.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// A dark desktop theme as such themes come: light text on charcoal, and a dim
// grey for disabled text that does not read on its own background.
QPalette DarkPalette() {
    const QColor charcoal(49, 54, 59);
    const QColor deeper(35, 38, 41);
    const QColor light(239, 240, 241);
    const QColor dim(98, 108, 118);
    // Qt's nine-colour constructor takes windowText, button, light, dark, mid, text, brightText,
    // base, window in that order. So Button and Window are charcoal, Base is the deeper shade, and
    // both text roles are the light grey.
    QPalette dark(light, charcoal, charcoal.lighter(130), charcoal.darker(130),
                  charcoal.darker(110), light, Qt::white, deeper, charcoal);
    // Only the Disabled group gets the dim grey, so the dim text is measured only on controls the
    // window has disabled, such as PLAY while playing.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, dim);
    }
    // Without a group argument setColor sets the colour in every group.
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, light);
    return dark;
}

using RolePair = std::pair<QPalette::ColorRole, QPalette::ColorRole>;

// The text and background roles each control paints with. The drive list is a
// button showing a list, so its text may stand on either.
const std::vector<std::pair<const char*, std::vector<RolePair>>> Controls = {
    {"File1", {{QPalette::Text, QPalette::Base}}},
    {"Dir1", {{QPalette::Text, QPalette::Base}}},
    {"Drive1", {{QPalette::Text, QPalette::Base}, {QPalette::ButtonText, QPalette::Button}}},
    {"Label1", {{QPalette::WindowText, QPalette::Window}}},
    {"Label2", {{QPalette::WindowText, QPalette::Window}}},
    {"Label3", {{QPalette::WindowText, QPalette::Window}}},
    {"Command1", {{QPalette::ButtonText, QPalette::Button}}},
    {"Command2", {{QPalette::ButtonText, QPalette::Button}}},
};

// Each step includes the ones before it: Click selects a file, Play also presses PLAY, and Stop
// also presses STOP.
enum class Step { Load, Click, Play, Stop };

} // namespace

// The declaration lets Step be used as a QTest column and fetched with QFETCH.
Q_DECLARE_METATYPE(Step)

// Every text of the window against what it is drawn on, on a light and a dark theme.
class Form1Contrast : public QObject {
    Q_OBJECT

private:
    // Holds song.mid for every row. It is written once in initTestCase, so it must outlive all
    // rows.
    QTemporaryDir folder;
    QPalette themePalette;

    // The least contrast of the control's text over the colour groups it can be drawn in now.
    static double Contrast(const QWidget* control, const RolePair& roles) {
        // A label that does not fill its background shows the window's through it.
        const QWidget* behind =
            qobject_cast<const QLabel*>(control) && !control->autoFillBackground()
                ? control->parentWidget()
                : control;
        // A disabled control is drawn only in the Disabled group. An enabled one may be drawn
        // Active or Inactive depending on window focus, so both are measured and the worse one
        // counts.
        std::vector<QPalette::ColorGroup> groups{QPalette::Disabled};
        if (control->isEnabled()) {
            groups = {QPalette::Active, QPalette::Inactive};
        }
        // Starting at 21, the ratio the test expects for black on white, means any measured pair
        // can only lower it.
        double least = 21.0;
        for (const auto group : groups) {
            least = std::min(least, ContrastRatio(control->palette().color(group, roles.first),
                                                  behind->palette().color(group, roles.second)));
        }
        return least;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        // Captured before any row changes the palette, so cleanup can put the user's theme back.
        themePalette = QApplication::palette();
    }
    void cleanup() { QApplication::setPalette(themePalette); }

    void ratiosOfKnownPairs_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("alike") << QColor(120, 30, 200) << QColor(120, 30, 200) << 1.0;
        QTest::newRow("the lightest grey to read on white")
            << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("one step lighter does not")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("green weighs most") << QColor(0, 255, 0) << QColor(Qt::black) << 15.3;
    }
    void ratiosOfKnownPairs() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        // The 0.01 tolerance keeps the 4.54 and 4.48 rows apart, so a rounding change in
        // ContrastRatio that moves either greys' result fails here. On failure the actual ratio is
        // printed.
        QVERIFY2(std::abs(ContrastRatio(text, background) - ratio) < 0.01,
                 qPrintable(QString::number(ContrastRatio(text, background))));
    }

    void everyTextReads_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Step>("step");
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("%s, loaded", theme) << dark << Step::Load;
            QTest::addRow("%s, a file clicked", theme) << dark << Step::Click;
            QTest::addRow("%s, playing", theme) << dark << Step::Play;
            QTest::addRow("%s, stopped", theme) << dark << Step::Stop;
        }
    }
    void everyTextReads() {
        QFETCH(bool, dark);
        QFETCH(Step, step);
        if (dark) {
            QApplication::setPalette(DarkPalette());
        }
        LoadedWindow window(folder.path());
        QVERIFY(window.loaded);
        // Selecting the song must fill Label1, otherwise its text would be measured empty.
        if (step != Step::Load) {
            window.Select("song.mid");
            QVERIFY(!window.Control<QLabel>("Label1")->text().isEmpty());
        }
        if (step == Step::Play || step == Step::Stop) {
            window.Click("Command1");
            // PLAY disabling itself shows playback started, so the Disabled-group colours are
            // actually exercised.
            QVERIFY(!window.Control("Command1")->isEnabled());
        }
        if (step == Step::Stop) {
            window.Click("Command2");
            QVERIFY(window.Control("Command1")->isEnabled());
        }

        QStringList measured;
        QStringList unreadable;
        for (const auto& [name, pairs] : Controls) {
            const QWidget* control = window.Control(name);
            QVERIFY2(control, name);
            for (const RolePair& roles : pairs) {
                const double ratio = Contrast(control, roles);
                // Entries read like "Command1 4.50": the control name, then the ratio to two
                // decimals.
                const QString entry = QStringLiteral("%1 %2").arg(name).arg(ratio, 0, 'f', 2);
                measured << entry;
                if (ratio < ReadableContrast) {
                    unreadable << entry;
                }
            }
        }
        // All ratios are logged even when the row passes, so margins can be seen.
        qInfo("%s", qPrintable(measured.join(", ")));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(", ")));
    }

    // Where the colours the window always used read, they stay as they were.
    void readableColoursAreKept_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("title");
        QTest::addColumn<QColor>("listsAfterStop");
        // The data function runs after cleanup has restored the saved theme, so the light row's
        // title colour is that theme's WindowText. The dark row instead expects black title text
        // on the label's white fill, and the theme's own Text colour on the lists after STOP.
        QTest::newRow("light") << false << QApplication::palette().color(QPalette::WindowText)
                               << QColor(Qt::black);
        QTest::newRow("dark") << true << QColor(Qt::black) << DarkPalette().color(QPalette::Text);
    }
    void readableColoursAreKept() {
        QFETCH(bool, dark);
        QFETCH(QColor, title);
        QFETCH(QColor, listsAfterStop);
        if (dark) {
            QApplication::setPalette(DarkPalette());
        }
        LoadedWindow window(folder.path());
        const auto* label = window.Control<QLabel>("Label1");
        QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(label->palette().color(QPalette::WindowText), title);
        window.Click("Command2");
        for (const char* name : {"Dir1", "Drive1"}) {
            QCOMPARE(window.Control(name)->palette().color(QPalette::Text), listsAfterStop);
        }
    }
};

QTEST_MAIN(Form1Contrast)
#include "form1_contrast_test.moc"
