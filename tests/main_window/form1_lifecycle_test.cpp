/*
 * Runs start-up and shut-down through RunKestrova, the function main uses, with a recording fake
 * music service and recording message boxes. Each test checks the exit status, the exact message
 * boxes shown, whether the window was shown, and which objects stay or are released in which
 * order. InFolder makes the temporary folder the working folder for the run. ShowCounter counts
 * Show events on objects named Form1. Zero-delay timers fire once RunKestrova's event loop is
 * running, which lets a test act on the shown window from inside the run.
 */
#include "main_window/run_kestrova.h"
#include "window_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using Shown = RecordingMessageBoxes::Shown;

// The set-up warnings carry the music system's failure in their details.
Shown DirectSoundUnavailable(const std::string& cause) {
    // The warning carries the fake's failure text as its details. In startUpFailure it is followed
    // by the matching critical message.
    return {MessageIcon::Warning, "Kestrova", "DirectSoundは利用できません。", cause};
}
Shown DirectMusicUnavailable(const std::string& cause) {
    return {MessageIcon::Warning, "Kestrova", "DirectMusicは利用できません。", cause};
}
const Shown DirectSoundCannotBeUsed{MessageIcon::Critical, "エラー",
                                    "だいれくとさうんどは使えないのだ!"};
const Shown DirectMusicCannotBeUsed{MessageIcon::Critical, "エラー",
                                    "だいれくとみゅーじっくは使えないのだ!"};
const Shown UnexpectedError{MessageIcon::Critical, "エラー", "予期しないエラーが発生しました。"};

// Counts every time the program's window is shown, whoever shows it.
class ShowCounter : public QObject {
public:
    // Installed on the application, so it sees events for every object. The destructor removes it
    // before the test's objects go away.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == "Form1") {
            ++shown;
        }
        // Returning false lets every event through, so counting never changes what the window
        // does.
        return false;
    }
};

QWidget* VisibleWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "Form1" && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

// The declaration lets a vector of shown boxes be a QTest column.
Q_DECLARE_METATYPE(std::vector<RecordingMessageBoxes::Shown>)

// Start-up and shut-down of the whole program, through the same function main runs.
class Form1Lifecycle : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;

private slots:
    void startUpFailure_data() {
        using Messages = std::vector<RecordingMessageBoxes::Shown>;
        QTest::addColumn<QString>("failing");
        QTest::addColumn<Messages>("messages");
        // The fake's failure text is the step name plus " failed", so "SetPort" gives details
        // "SetPort failed". Sound-device steps expect the DirectSound pair of messages, and
        // performance, port and loader steps expect the DirectMusic pair.
        const auto sound = [](const std::string& failing) {
            return Messages{DirectSoundUnavailable(failing + " failed"), DirectSoundCannotBeUsed};
        };
        const auto music = [](const std::string& failing) {
            return Messages{DirectMusicUnavailable(failing + " failed"), DirectMusicCannotBeUsed};
        };
        QTest::newRow("no sound device") << "CreateSoundDevice" << sound("CreateSoundDevice");
        QTest::newRow("window refused") << "SetCooperativeLevel" << sound("SetCooperativeLevel");
        QTest::newRow("no performance") << "CreatePerformance" << music("CreatePerformance");
        QTest::newRow("no port") << "SetPort" << music("SetPort");
        QTest::newRow("no loader") << "CreateLoader" << music("CreateLoader");
    }
    void startUpFailure() {
        QFETCH(QString, failing);
        QFETCH(std::vector<RecordingMessageBoxes::Shown>, messages);
        InFolder here(folder.path());
        RecordingMusicService fake;
        fake.Fail(failing.toStdString());
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        ShowCounter counter;

        QCOMPARE(RunKestrova(sound, boxes), 1);
        QVERIFY(boxes.shown == messages);
        // A failed set-up ends with status 1 before the window is ever shown.
        QCOMPARE(counter.shown, 0);
        // Unloading released whatever set-up had made.
        QVERIFY(!sound.HasSoundDevice());
        QVERIFY(!sound.HasPerformance());
        QVERIFY(!sound.HasLoader());
    }

    void anErrorWhileGivingUpSetUpStillEndsWithStatusOne() {
        InFolder here(folder.path());
        RecordingMusicService fake;
        fake.Fail("SetPort");
        fake.Fail("CloseDown"); // the set-up's own clean-up fails too
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        ShowCounter counter;

        QCOMPARE(RunKestrova(sound, boxes), 1);
        // When clean-up also fails, the second box is the unexpected-error box carrying "CloseDown
        // failed", and the critical DirectMusic box is not shown.
        Shown closeDownFailed = UnexpectedError;
        closeDownFailed.details = "CloseDown failed";
        QVERIFY(boxes.shown ==
                std::vector<Shown>({DirectMusicUnavailable("SetPort failed"), closeDownFailed}));
        QCOMPARE(counter.shown, 0);
        QVERIFY(!sound.HasSoundDevice());
    }

    // The music system goes on setting itself up (reading the SoundFont's
    // instruments) once the window shows; when that fails, the program ends as
    // it would have at start, whether the set-up's own end tells it or PLAY
    // finds out first.
    void aSetUpThatFailsAfterTheWindowShowedEndsTheProgram_data() {
        QTest::addColumn<bool>("playFirst");
        QTest::newRow("told by the set-up") << false;
        QTest::newRow("found by PLAY") << true;
    }
    void aSetUpThatFailsAfterTheWindowShowedEndsTheProgram() {
        QFETCH(bool, playFirst);
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        InFolder here(folder.path());
        RecordingMusicService fake;
        fake.SetUpGoesOn();
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        ShowCounter counter;
        const std::string failure = "cannot load the SoundFont /broken.sf2: not a SoundFont";
        // This runs inside RunKestrova after the window is shown. It selects the song before
        // ending the set-up, so PLAY in the second row has a file to play.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form1*>(VisibleWindow());
            QVERIFY(form);
            auto* files = form->findChild<QListWidget*>("File1");
            files->setCurrentItem(files->findItems("song.mid", Qt::MatchExactly).value(0));
            fake.EndSetUp(failure);
            if (playFirst) {
                form->ClickPlay();
            }
        });
        QCOMPARE(RunKestrova(sound, boxes), 1);
        QCOMPARE(counter.shown, 1);
        QVERIFY(boxes.shown ==
                std::vector<Shown>({DirectMusicUnavailable(failure), DirectMusicCannotBeUsed}));
        QVERIFY(!sound.HasPerformance());
        QVERIFY(!sound.HasSoundDevice());
        // The run must leave no override cursor behind, even though it ended during set-up.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void loadSetsUpTheAudioForTheHiddenWindow() {
        InFolder here(folder.path());
        RecordingMusicService fake;
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        // The form is built and loaded without being shown, to check the audio is set up against a
        // window that is not yet visible.
        Form1 form(sound, boxes);
        QVERIFY(form.Load());
        QVERIFY(!form.isVisible());
        const QStringList calls = ToStrings(fake.TakeCalls());
        // The window id is the one SetCooperativeLevel is expected to receive.
        const QString window = QString::number(static_cast<qint64>(form.winId()));
        // Only the first three calls are checked in exact order. Later set-up calls are only
        // checked for presence.
        QCOMPARE(calls.mid(0, 3), QStringList({"CreateRoot()", "root1.CreateSoundDevice(\"\")",
                                               "device1.SetCooperativeLevel(" + window + ", 2)"}));
        QVERIFY(calls.contains("root1.CreatePerformance()"));
        // No volume is sent before the user moves the bar.
        QVERIFY(calls.filter("SetMasterVolume").isEmpty());
        QVERIFY(boxes.shown.empty());
    }

    void aNormalRunShowsTheWindowAndEndsWithStatusZero() {
        InFolder here(folder.path());
        RecordingMusicService fake;
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        ShowCounter counter;
        bool wasVisible = false;
        QTimer::singleShot(0, [&] {
            QWidget* window = VisibleWindow();
            wasVisible = window != nullptr;
            if (window) {
                window->close();
            }
        });
        QCOMPARE(RunKestrova(sound, boxes), 0);
        QVERIFY(wasVisible);
        QCOMPARE(counter.shown, 1);
        QVERIFY(boxes.shown.empty());
        QVERIFY(!sound.HasSoundDevice());
    }

    void shutDownReleasesInOrder_data() {
        // The song column means 0 for none selected, 1 for PLAY pressed, and 2 for PLAY then STOP.
        QTest::addColumn<int>("song");
        QTest::addColumn<QStringList>("calls");
        // This common tail stops everything, closes the performance, then destroys the
        // performance, loader and device in that order.
        const QStringList music{"performance1.StopSegment(none, none, 0, 0)",
                                "performance1.CloseDown()", "~performance1", "~loader1",
                                "~device1"};
        QTest::newRow("no song ever") << 0 << music;
        // Playing and stopped give the same calls: the segment is stopped, unloaded and destroyed,
        // with its state, before the common tail.
        QTest::newRow("song playing")
            << 1
            << QStringList{"performance1.StopSegment(segment1, state1, 0, 0)",
                           "segment1.Unload(performance1)", "~segment1", "~state1"} +
                   music;
        QTest::newRow("song stopped")
            << 2
            << QStringList{"performance1.StopSegment(segment1, state1, 0, 0)",
                           "segment1.Unload(performance1)", "~segment1", "~state1"} +
                   music;
    }
    void shutDownReleasesInOrder() {
        QFETCH(int, song);
        QFETCH(QStringList, calls);
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        LoadedWindow window(folder.path());
        QVERIFY(window.loaded);
        if (song > 0) {
            window.Select("song.mid");
            window.Click("Command1");
        }
        if (song > 1) {
            window.Click("Command2");
        }
        // Calls made while loading and playing are discarded, so only what closing the window does
        // is compared.
        window.TakeCalls();

        QVERIFY(window.form->close());
        QCOMPARE(window.TakeCalls(), calls);
        QVERIFY(window.form->IsUnloaded());
        QCOMPARE(window.form->ExitStatus(), 0);
        QVERIFY(window.form->CurrentSong().IsEmpty());
        QVERIFY(window.boxes.shown.empty());
    }

    void aFailureAtShutDownIsShownAndTheProgramStillEnds() {
        LoadedWindow window(folder.path());
        window.fake.Fail("CloseDown");
        // close still succeeds when CloseDown fails. The failure shows up as exit status 1 and one
        // unexpected-error box.
        QVERIFY(window.form->close());
        QVERIFY(window.form->IsUnloaded());
        QCOMPARE(window.form->ExitStatus(), 1);
        Shown closeDownFailed = UnexpectedError;
        closeDownFailed.details = "CloseDown failed";
        QVERIFY(window.boxes.shown == std::vector<Shown>{closeDownFailed});
        // A second close does not release anything twice.
        window.TakeCalls();
        window.form->close();
        // The second close makes no calls at all.
        QVERIFY(window.TakeCalls().isEmpty());
    }
};

QTEST_MAIN(Form1Lifecycle)
#include "form1_lifecycle_test.moc"
