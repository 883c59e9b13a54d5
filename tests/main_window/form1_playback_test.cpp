/*
 * Drives PLAY (Command1) and STOP (Command2) on a LoadedWindow over a folder holding song.mid and
 * other.mid. Each test checks the recorded music-system calls, which controls are enabled, the
 * list colours, the override cursor and every message box. Helpers watch from outside: ChangeOrder
 * logs enable and palette events in order, PointerAtLoad wraps the recording root to note the
 * cursor at each LoadSegment, and FileNamedInBytes writes a file whose name is raw bytes. Failures
 * are made with Fail, Refuse and LoseOutput on the fake and lifted with Succeed, so most failure
 * tests also show the window recovering.
 */
#include "main_window/system_colours.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <unistd.h>

namespace {

using Shown = RecordingMessageBoxes::Shown;
// The box with no icon that PLAY shows when no file has been chosen.
const Shown ChooseAFile{MessageIcon::None, "Kestrova", "ファイルをを選択してね"};
// Shown when the output goes away under a playing song; unlike the Critical boxes, it has no
// details.
const Shown SoundOutputLost{MessageIcon::Critical, "エラー", "サウンド出力が失われました。"};
const char* const SegmentCannotBeMade = "みゅーじっく・せぐめんとが作成できない！";
// The text for AwaitOutput or ReopenOutput failing.
const char* const SoundOutputCannotBeOpened = "サウンド出力を開けません。";
// The text for any other failing call during PLAY, STOP or a volume change.
const char* const UnexpectedError = "予期しないエラーが発生しました。";

// A critical box: the user's words, and the music system's in its details.
Shown Critical(const char* text, const std::string& details) {
    // details is the fake's own error, such as "StopSegment failed" or a "not a Standard MIDI
    // File:" line.
    return {MessageIcon::Critical, "エラー", text, details};
}
// Far beyond the window's look at the output, and far within a test's patience.
constexpr int OutputNoticedWithinMs = 10000;

// Writes down, in order, when a watched control is enabled, disabled or recoloured.
class ChangeOrder : public QObject {
public:
    // Watches only the controls passed in, and logs events across them in the order they arrive.
    explicit ChangeOrder(const std::vector<QWidget*>& controls) {
        for (QWidget* control : controls) {
            control->installEventFilter(this);
        }
    }
    QStringList changes;

protected:
    // Returns false so that each event still reaches its control; the filter only observes. Any
    // EnabledChange, either way, is logged as "enabled".
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            changes << watched->objectName() + " enabled";
        } else if (event->type() == QEvent::PaletteChange) {
            changes << watched->objectName() + " colour";
        }
        return false;
    }
};

// Passes every call to the recording music system, and notes whether the busy
// pointer was up each time a file was loaded.
class PointerAtLoad : public MusicService::Root {
public:
    explicit PointerAtLoad(std::shared_ptr<MusicService::Root> root) : root_(std::move(root)) {}
    std::shared_ptr<MusicService::SoundDevice> CreateSoundDevice(const std::string& id) override {
        return root_->CreateSoundDevice(id);
    }
    std::shared_ptr<MusicService::Performance> CreatePerformance() override {
        return root_->CreatePerformance();
    }
    std::shared_ptr<MusicService::Loader> CreateLoader() override {
        // Only loaders are wrapped; every loader made shares busy, so loads through any of them
        // land in one vector.
        return std::make_shared<Loader>(root_->CreateLoader(), busy);
    }
    // One entry per LoadSegment, true when the wait cursor was the override at that moment.
    std::shared_ptr<std::vector<bool>> busy = std::make_shared<std::vector<bool>>();

private:
    class Loader : public MusicService::Loader {
    public:
        Loader(std::shared_ptr<MusicService::Loader> loader,
               std::shared_ptr<std::vector<bool>> busy)
            : loader_(std::move(loader)), busy_(std::move(busy)) {}
        void SetSearchDirectory(const std::string& directory) override {
            loader_->SetSearchDirectory(directory);
        }
        std::shared_ptr<MusicService::Segment> LoadSegment(const std::string& path) override {
            // With no override cursor, overrideCursor returns null, and the load counts as not
            // busy.
            const QCursor* pointer = QApplication::overrideCursor();
            busy_->push_back(pointer && pointer->shape() == Qt::WaitCursor);
            return loader_->LoadSegment(path);
        }

    private:
        std::shared_ptr<MusicService::Loader> loader_;
        std::shared_ptr<std::vector<bool>> busy_;
    };
    std::shared_ptr<MusicService::Root> root_;
};

// A file whose name need not be UTF-8, removed again when the test ends: QTemporaryDir cannot
// remove such a name.
class FileNamedInBytes {
public:
    // fopen gets the path's bytes as they stand; written_ stays false if the file cannot be
    // opened.
    FileNamedInBytes(QByteArray path, const QByteArray& content) : path_(std::move(path)) {
        if (std::FILE* file = std::fopen(path_.constData(), "wb")) {
            const auto size = static_cast<std::size_t>(content.size());
            written_ = std::fwrite(content.constData(), 1, size, file) == size;
            // The close is checked too, since buffered data may fail to reach the file only then;
            // both steps must succeed.
            written_ = std::fclose(file) == 0 && written_;
        }
    }
    // Removed by the same bytes; a failed unlink is ignored.
    ~FileNamedInBytes() { unlink(path_.constData()); }
    FileNamedInBytes(const FileNamedInBytes&) = delete;
    FileNamedInBytes& operator=(const FileNamedInBytes&) = delete;

    bool Written() const { return written_; }

private:
    QByteArray path_;
    bool written_ = false;
};

} // namespace

// PLAY and STOP against the recording music system.
class Form1Playback : public QObject {
    Q_OBJECT

private:
    // One folder for the whole test object; init writes both songs into it again before every
    // test.
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;

    QString PathOf(const char* name) const { return folder.filePath(name); }
    QWidget* Control(const char* name) const { return window->Control(name); }
    bool Enabled(const char* name) const { return Control(name)->isEnabled(); }
    QColor TextColour(const char* name) const {
        return Control(name)->palette().color(QPalette::Text);
    }

    // Idle means all six controls are enabled and no override cursor is left.
    void VerifyIdle() const {
        for (const char* name : {"Command1", "Command2", "File1", "Dir1", "Drive1", "HScroll1"}) {
            QVERIFY2(Enabled(name), name);
        }
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
    // While playing, PLAY and the chooser are disabled, STOP and the volume bar stay usable, and
    // the folder and drive lists take the inactive title colour of the form's palette.
    void VerifyPlaying() const {
        for (const char* name : {"Command1", "File1", "Dir1", "Drive1"}) {
            QVERIFY2(!Enabled(name), name);
        }
        QVERIFY(Enabled("Command2"));
        QVERIFY(Enabled("HScroll1"));
        const QColor inactiveTitle = InactiveTitleColour(window->form->palette());
        QCOMPARE(TextColour("Dir1"), inactiveTitle);
        QCOMPARE(TextColour("Drive1"), inactiveTitle);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

private slots:
    void init() {
        QVERIFY(folder.isValid());
        WriteBytes(PathOf("song.mid"), MidiBytes::SongNamed("Song"));
        WriteBytes(PathOf("other.mid"), MidiBytes::SongNamed("Other"));
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
    }
    void cleanup() {
        window.reset();
        // Pops every override cursor, since a failed test may leave one or more pushed.
        while (QApplication::overrideCursor()) {
            QApplication::restoreOverrideCursor();
        }
    }

    // No file chosen: PLAY shows ChooseAFile, calls nothing and leaves every control enabled.
    void playBeforeAnyClickAsksForAFile() {
        window->Click("Command1");
        QVERIFY(window->boxes.shown == std::vector<Shown>{ChooseAFile});
        QVERIFY(window->TakeCalls().isEmpty());
        VerifyIdle();
    }

    void playLoadsThePathAfreshAndLocksTheChooser() {
        window->Select("song.mid");
        QCOMPARE(window->form->CurrentFilePath(), PathOf("song.mid").toUtf8());
        // Choosing reads the song ahead; PLAY still loads it by its path.
        QCOMPARE(window->TakeCalls(), QStringList{"loader1.Prefetch(" + PathOf("song.mid") + ")"});
        // Made after the choice, so that it records only PLAY's changes.
        ChangeOrder order(
            {Control("Command1"), Control("File1"), Control("Dir1"), Control("Drive1")});
        window->Click("Command1");
        QCOMPARE(window->TakeCalls(), PlayCalls(PathOf("song.mid"), 1));
        VerifyPlaying();
        // The four controls change enabled state in this order, then the two lists are recoloured.
        QCOMPARE(order.changes, QStringList({"Command1 enabled", "File1 enabled", "Dir1 enabled",
                                             "Drive1 enabled", "Dir1 colour", "Drive1 colour"}));
        QVERIFY(window->boxes.shown.empty());
    }

    void aNameThatIsNotTextPlaysByItsBytes() {
        // A lone 0xE9 byte is not valid UTF-8, so this name cannot be read as text.
        const QByteArray path = PathOf("odd").toUtf8() + "\xe9.mid";
        const FileNamedInBytes file(path, MidiBytes::SongNamed("Odd"));
        QVERIFY(file.Written());
        // Set to the same folder again, so that File1 can list the file written after the window
        // loaded.
        QVERIFY(window->Control<DirListBox>("Dir1")->SetPath(folder.path().toUtf8()));

        // The row shows U+FFFD for the bad byte, yet the chosen path must be the original bytes.
        window->Select(QStringLiteral("odd\uFFFD.mid"));
        QCOMPARE(window->form->CurrentFilePath(), path);
        QCOMPARE(window->Control<QLabel>("Label1")->text(), QStringLiteral("Odd"));
        window->Click("Command1");
        const std::vector<std::string> calls = window->fake.TakeCalls();
        // Only the first two calls are checked: both must carry the raw path bytes.
        QVERIFY(calls.size() >= 2);
        QCOMPARE(QByteArray::fromStdString(calls[0]), "loader1.Prefetch(" + path + ")");
        QCOMPARE(QByteArray::fromStdString(calls[1]), "loader1.LoadSegment(" + path + ")");
    }

    // STOP with nothing playing calls nothing and enables nothing; it only recolours the two lists
    // black.
    void stopBeforePlayOnlyBlackensTheLists() {
        ChangeOrder order(
            {Control("Command1"), Control("File1"), Control("Dir1"), Control("Drive1")});
        window->Click("Command2");
        QVERIFY(window->TakeCalls().isEmpty());
        VerifyIdle();
        QCOMPARE(TextColour("Dir1"), QColor(Qt::black));
        QCOMPARE(TextColour("Drive1"), QColor(Qt::black));
        QCOMPARE(order.changes, QStringList({"Dir1 colour", "Drive1 colour"}));
        QVERIFY(window->boxes.shown.empty());
    }

    void playStopPlayStartsTheSongAgainFromItsStart() {
        window->Select("song.mid");
        window->TakeCalls();
        window->Click("Command1");
        // The calls of the first PLAY, which makes segment1.
        QCOMPARE(window->TakeCalls(), PlayCalls(PathOf("song.mid"), 1));

        ChangeOrder order(
            {Control("Command1"), Control("File1"), Control("Dir1"), Control("Drive1")});
        window->Click("Command2");
        QCOMPARE(window->TakeCalls(),
                 QStringList({"performance1.StopSegment(segment1, state1, 0, 0)"}));
        VerifyIdle();
        QCOMPARE(order.changes, QStringList({"Command1 enabled", "File1 enabled", "Dir1 enabled",
                                             "Drive1 enabled", "Dir1 colour", "Drive1 colour"}));
        QCOMPARE(TextColour("Dir1"), QColor(Qt::black));
        QCOMPARE(TextColour("Drive1"), QColor(Qt::black));
        // The file stays chosen, so PLAY alone plays it again.
        QCOMPARE(qobject_cast<QListWidget*>(Control("File1"))->currentItem()->text(),
                 QString("song.mid"));

        window->Click("Command1");
        // The second PLAY stops and releases segment1 before it loads the song afresh as segment2.
        QCOMPARE(window->TakeCalls(),
                 QStringList({"performance1.StopSegment(segment1, state1, 0, 0)",
                              "segment1.Unload(performance1)", "~segment1", "~state1"}) +
                     PlayCalls(PathOf("song.mid"), 2));
        VerifyPlaying();
        QVERIFY(window->boxes.shown.empty());
    }

    // A good song is played and stopped first, so the refused file's PLAY has an old segment to
    // release before its own load fails.
    void aRefusedFileAfterAGoodOneLeavesNoSong() {
        window->Select("song.mid");
        window->Click("Command1");
        window->Click("Command2");
        window->TakeCalls();

        window->fake.Refuse(PathOf("other.mid").toStdString());
        window->Select("other.mid");
        window->Click("Command1");
        QCOMPARE(window->TakeCalls(),
                 QStringList({"loader1.Prefetch(" + PathOf("other.mid") + ")",
                              "performance1.StopSegment(segment1, state1, 0, 0)",
                              "segment1.Unload(performance1)", "~segment1", "~state1",
                              "loader1.LoadSegment(" + PathOf("other.mid") + ")"}));
        QVERIFY(window->boxes.shown ==
                std::vector<Shown>{
                    Critical(SegmentCannotBeMade,
                             "not a Standard MIDI File: " + PathOf("other.mid").toStdString())});
        // Nothing of song.mid is kept once the new load fails.
        QVERIFY(window->form->CurrentSong().IsEmpty());
        VerifyIdle();
    }

    // Builds its own window from parts, because the root must be wrapped in PointerAtLoad before
    // Dx7DSndSupport makes anything from it.
    void thePointerIsBusyWhileTheFileLoads() {
        RecordingMusicService fake;
        RecordingMessageBoxes boxes;
        auto root = std::make_shared<PointerAtLoad>(fake.RootFactory()());
        Dx7DSndSupport sound([root] { return root; }, boxes);
        Form1 form(sound, boxes);
        QVERIFY(form.Load());
        auto* files = form.findChild<QListWidget*>("File1");
        files->setCurrentItem(files->findItems("song.mid", {}).value(0));
        form.findChild<QPushButton*>("Command1")->click();
        // Exactly one load, made with the wait cursor up; once PLAY returns, no override cursor is
        // left.
        QVERIFY(*root->busy == std::vector<bool>{true});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void thePointerIsBackBeforeTheSegmentMessage() {
        // Notes whether any override cursor is set at the moment each box is shown, then records
        // the box as usual.
        class PointerWatch : public RecordingMessageBoxes {
        public:
            void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                             const std::string& details) override {
                busy.push_back(QApplication::overrideCursor() != nullptr);
                RecordingMessageBoxes::ShowMessage(icon, caption, text, details);
            }
            std::vector<bool> busy;
        } boxes;
        RecordingMusicService fake;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        Form1 form(sound, boxes);
        QVERIFY(form.Load());
        fake.Refuse(PathOf("song.mid").toStdString());
        const auto found = form.findChild<QListWidget*>("File1")->findItems("song.mid", {});
        QCOMPARE(found.size(), 1);
        form.findChild<QListWidget*>("File1")->setCurrentItem(found.first());
        form.findChild<QPushButton*>("Command1")->click();
        QVERIFY(boxes.shown == std::vector<Shown>{Critical(SegmentCannotBeMade,
                                                           "not a Standard MIDI File: " +
                                                               PathOf("song.mid").toStdString())});
        // false: the cursor was restored before the box opened.
        QVERIFY(boxes.busy == std::vector<bool>{false});
    }

    // An error of the music system inside PLAY reaches the user once, in
    // their words, with the music system's in the box's details; the pointer
    // comes back, and the controls match what plays.
    void playFailureIsShownAndLeavesTheControlsIdle_data() {
        // failing names the fake's call that is made to fail, and text the box the user should
        // see.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("text");
        QTest::newRow("the file is refused") << "LoadSegment" << SegmentCannotBeMade;
        QTest::newRow("download") << "Download" << UnexpectedError;
        QTest::newRow("repeats") << "SetRepeats" << UnexpectedError;
        QTest::newRow("play") << "PlaySegment" << UnexpectedError;
        QTest::newRow("unload the last song") << "Unload" << UnexpectedError;
        // LoadSegment maps to SegmentCannotBeMade, AwaitOutput to SoundOutputCannotBeOpened, and
        // the other calls to UnexpectedError.
        QTest::newRow("no output opens in time") << "AwaitOutput" << SoundOutputCannotBeOpened;
    }
    void playFailureIsShownAndLeavesTheControlsIdle() {
        QFETCH(QString, failing);
        QFETCH(QString, text);
        // Playing and stopping first gives the failing PLAY an old song to unload, so the Unload
        // row has a call to fail.
        window->Select("song.mid");
        window->Click("Command1");
        window->Click("Command2");
        window->fake.Fail(failing.toStdString());

        window->Click("Command1");
        QVERIFY(window->boxes.shown ==
                std::vector<Shown>{Critical(qPrintable(text), failing.toStdString() + " failed")});
        VerifyIdle();

        // The program goes on: once the music system recovers, PLAY plays.
        window->fake.Succeed(failing.toStdString());
        window->boxes.shown.clear();
        window->Click("Command1");
        VerifyPlaying();
        QVERIFY(window->boxes.shown.empty());
    }

    // A STOP that fails leaves the song playing, so the controls keep their playing state until a
    // STOP succeeds.
    void stopFailureKeepsTheControlsOfAPlayingSong() {
        window->Select("song.mid");
        window->Click("Command1");
        window->fake.Fail("StopSegment");
        window->Click("Command2");
        QVERIFY(window->boxes.shown ==
                std::vector<Shown>{Critical(UnexpectedError, "StopSegment failed")});
        VerifyPlaying();

        window->fake.Succeed("StopSegment");
        window->Click("Command2");
        VerifyIdle();
    }

    // The sound server goes away under a playing song: the window says so once
    // and goes idle, and the next PLAY opens the output again before it plays.
    void aLostOutputStopsTheSongAndPlayOpensItAgain() {
        window->Select("song.mid");
        window->Click("Command1");
        window->TakeCalls();

        window->fake.LoseOutput();
        // Waited on with a long timeout, because the window notices the lost output by itself and
        // not on a click.
        QTRY_VERIFY_WITH_TIMEOUT(!window->boxes.shown.empty(), OutputNoticedWithinMs);
        QCOMPARE(window->TakeCalls(),
                 QStringList({"performance1.StopSegment(segment1, state1, 0, 0)"}));
        VerifyIdle();
        QTest::qWait(1500); // several more looks would have come by now
        QVERIFY(window->boxes.shown == std::vector<Shown>{SoundOutputLost});

        window->boxes.shown.clear();
        window->Click("Command1");
        // The reopen is expected between the first three calls of the second PLAY's sequence and
        // the rest of it.
        const QStringList load = PlayCalls(PathOf("song.mid"), 2).mid(0, 3);
        const QStringList play = PlayCalls(PathOf("song.mid"), 2).mid(3);
        QCOMPARE(window->TakeCalls(),
                 QStringList({"performance1.StopSegment(segment1, state1, 0, 0)",
                              "segment1.Unload(performance1)", "~segment1", "~state1"}) +
                     load + QStringList{"device1.ReopenOutput()"} + play);
        VerifyPlaying();
        QVERIFY(window->boxes.shown.empty());
    }

    // With the output gone and none to open, PLAY says so once and leaves the
    // controls idle rather than showing a song that nobody hears. An output
    // lost while nothing plays is no news until then.
    void playWithNoOutputToOpenSaysSoAndStaysIdle() {
        // The output is lost with nothing playing and cannot be reopened; no box may appear even
        // after 1.5 seconds.
        window->fake.LoseOutput();
        window->fake.Fail("ReopenOutput");
        QTest::qWait(1500);
        QVERIFY(window->boxes.shown.empty());

        window->Select("song.mid");
        window->Click("Command1");
        // PlaySegment never runs while no output can be opened.
        QVERIFY(!window->TakeCalls().contains("performance1.PlaySegment(segment1, 0, 0)"));
        QVERIFY(window->boxes.shown ==
                std::vector<Shown>{Critical(SoundOutputCannotBeOpened, "ReopenOutput failed")});
        VerifyIdle();
        QTest::qWait(1500);
        // After more waiting there is still one box; the lost output is not reported again.
        QCOMPARE(window->boxes.shown.size(), 1u);

        // Once ReopenOutput succeeds, the same PLAY plays with no box.
        window->fake.Succeed("ReopenOutput");
        window->boxes.shown.clear();
        window->Click("Command1");
        VerifyPlaying();
        QVERIFY(window->boxes.shown.empty());
    }
};

QTEST_MAIN(Form1Playback)
#include "form1_playback_test.moc"
