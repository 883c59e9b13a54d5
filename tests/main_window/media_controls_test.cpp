/*
 * Drives the window's MPRIS root and player adaptors directly, with no D-Bus connection. Each test
 * writes a titled song.mid and an untitled "no title.mid", opens a LoadedWindow on that folder and
 * wraps its form in an MprisHost. The tests then check properties, the PlayerPropertiesChanged and
 * Seeked signals, and how methods act on the window's buttons, volume bar and lists. The window's
 * player-backend calls are read and cleared with TakeCalls, and its message boxes are recorded in
 * boxes. Methods take effect only once events run, so tests call Answered before checking.
 */
#include "main_window/lists/dir_list_box.h"
#include "main_window/media_controls/mpris_host.h"
#include "main_window/media_controls/mpris_metadata.h"
#include "main_window/media_controls/mpris_player_adaptor.h"
#include "main_window/media_controls/mpris_root_adaptor.h"
#include "main_window/title_reader.h"
#include "window_fixture.h"

#include <QDBusObjectPath>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <atomic>
#include <cmath>
#include <latch>

namespace {

using Shown = RecordingMessageBoxes::Shown;
// The box PLAY shows with no file chosen, compared whole: icon, title and text.
const Shown ChooseAFile{MessageIcon::None, "Kestrova", "ファイルをを選択してね"};

// Reads the track id, stored as a D-Bus object path, out of a metadata map.
QString TrackId(const QVariantMap& metadata) {
    return metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
}

} // namespace

// The desktop's media controls, without a bus: what the player's properties
// say of the window, and what its methods do to it.
class MediaControlsTest : public QObject {
    Q_OBJECT

private:
    // folder holds the two songs, window owns the form, and host is built over that form; cleanup
    // resets host before window, the reverse of init's order.
    QTemporaryDir folder;
    std::unique_ptr<LoadedWindow> window;
    std::unique_ptr<MprisHost> host;

    MprisPlayerAdaptor& Player() const { return host->Player(); }
    // HScroll1 is the volume bar. Its value is in hundredths of a decibel, from -2000 to 2000, so
    // gain = 10^(value/2000): 602 is about 6 dB, a gain of 2.
    QScrollBar* Bar() const { return window->Control<QScrollBar>("HScroll1"); }
    // The methods press the buttons once the call has been answered.
    static void Answered() { QCoreApplication::processEvents(); }
    // The call text the window sends for a bar value: Sent(-602) is
    // "performance1.SetMasterVolume(-602)".
    static QString Sent(int volume) {
        return QString("performance1.SetMasterVolume(%1)").arg(volume);
    }

private slots:
    // Each test gets fresh files: song.mid titled "Song" and "no title.mid" with an empty title.
    void init() {
        QVERIFY(folder.isValid());
        WriteBytes(folder.filePath("song.mid"), MidiBytes::SongNamed("Song"));
        WriteBytes(folder.filePath("no title.mid"), MidiBytes::SongNamed(""));
        window = std::make_unique<LoadedWindow>(folder.path());
        QVERIFY(window->loaded);
        host = std::make_unique<MprisHost>(*window->form);
    }
    void cleanup() {
        host.reset();
        window.reset();
    }

    // Fixed answers: loop status Track, and no seeking, next or previous.
    void whoThePlayerIs() {
        MprisRootAdaptor& root = host->Root();
        QCOMPARE(root.Identity(), QString("Kestrova"));
        QCOMPARE(root.DesktopEntry(), QString("io.github.kestrova.Kestrova"));
        QCOMPARE(root.SupportedUriSchemes(), QStringList{"file"});
        QCOMPARE(root.SupportedMimeTypes(), QStringList({"audio/midi", "audio/x-midi"}));
        QCOMPARE(Player().LoopStatus(), QString("Track"));
        QVERIFY(Player().CanPause() && Player().CanControl());
        QVERIFY(!Player().CanSeek() && !Player().CanGoNext() && !Player().CanGoPrevious());
    }

    void raiseBringsBackAMinimizedWindow() {
        window->form->showMinimized();
        host->Root().Raise();
        QVERIFY(window->form->isVisible());
        QVERIFY(!window->form->isMinimized());
    }

    // Until a file is chosen, the metadata holds only the NoTrack id. Each step below emits
    // exactly one PlayerPropertiesChanged, whose map holds only the properties that changed.
    void propertiesFollowClickPlayAndStop() {
        QSignalSpy changes(host.get(), &MprisHost::PlayerPropertiesChanged);
        QCOMPARE(Player().PlaybackStatus(), QString("Stopped"));
        QVERIFY(Player().CanPlay());
        QCOMPARE(
            Player().Metadata(),
            QVariantMap({{"mpris:trackid", QVariant::fromValue(QDBusObjectPath(
                                               "/org/mpris/MediaPlayer2/TrackList/NoTrack"))}}));

        window->Select("song.mid");
        const QVariantMap chosen = Player().Metadata();
        QCOMPARE(chosen.value("xesam:title").toString(), QString("Song"));
        QCOMPARE(chosen.value("xesam:url").toString(),
                 FileUrlOfPath(window->form->CurrentFilePath()));
        QVERIFY(TrackId(chosen).startsWith("/io/github/kestrova/Kestrova/track/"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toMap(), QVariantMap({{"Metadata", chosen}}));

        window->Click("Command1");
        QCOMPARE(Player().PlaybackStatus(), QString("Playing"));
        QVERIFY(!Player().CanPlay());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toMap(),
                 QVariantMap({{"PlaybackStatus", "Playing"}, {"CanPlay", false}}));

        window->Click("Command2");
        QCOMPARE(Player().PlaybackStatus(), QString("Stopped"));
        QVERIFY(Player().CanPlay());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toMap(),
                 QVariantMap({{"PlaybackStatus", "Stopped"}, {"CanPlay", true}}));

        // A second STOP changes nothing, and says nothing.
        window->Click("Command2");
        QCOMPARE(changes.size(), 0);
    }

    // A panel's position bar: the length once PLAY has loaded the chosen
    // song, where the pass stands, and each jump back of a repeat as Seeked.
    void positionLengthAndJumpsBackFollowThePlayingSong() {
        using std::chrono::microseconds;
        // The fake song lasts 90,000,000 µs, or 90 s. Seeked fires when the second value of
        // SetPosition goes up within a play, carrying the new position in µs. A move with that
        // value unchanged, such as to 31 s while it stays at 1, fires nothing.
        window->fake.SetSongLength(microseconds(90'000'000));
        window->fake.SetPosition({microseconds(1'500'000), 0});
        QSignalSpy seeked(&Player(), &MprisPlayerAdaptor::Seeked);
        window->Select("song.mid");
        // Choosing a song gives no length; only PLAY loading it does. Until then, Position is 0.
        QVERIFY(!Player().Metadata().contains("mpris:length"));
        QCOMPARE(Player().Position(), 0);

        window->Click("Command1");
        QCOMPARE(Player().Metadata().value("mpris:length").toLongLong(), 90'000'000);
        QCOMPARE(Player().Position(), 1'500'000);

        window->fake.SetPosition({microseconds(30'000'000), 1});
        // Seeked is not expected during SetPosition itself, so the test waits up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(seeked.size(), 1, 5000);
        QCOMPARE(seeked.takeFirst().first().toLongLong(), 30'000'000);
        window->fake.SetPosition({microseconds(31'000'000), 1});
        // 600 ms gives a wrongly sent Seeked time to arrive.
        QTest::qWait(600);
        QCOMPARE(seeked.size(), 0);

        // Each play counts its own jumps: a new one's first is told too.
        window->Click("Command2");
        // After STOP, Position is back to 0.
        QCOMPARE(Player().Position(), 0);
        window->fake.SetPosition({microseconds(0), 0});
        window->Click("Command1");
        window->fake.SetPosition({microseconds(29'000'000), 1});
        QTRY_COMPARE_WITH_TIMEOUT(seeked.size(), 1, 5000);
        window->Click("Command2");

        // Choosing a song that was not played removes the length again.
        window->Select("no title.mid");
        QVERIFY(!Player().Metadata().contains("mpris:length"));
    }

    // Changes nobody clicked for are told too: the window stopping by itself
    // when the output is lost, and a title that arrives late.
    void theWatchdogsStopIsTold() {
        // A lost output ends in a message box, and waiting for that box bounds the wait. Exactly
        // one change follows: the stop.
        window->Select("song.mid");
        window->Click("Command1");
        QSignalSpy changes(host.get(), &MprisHost::PlayerPropertiesChanged);
        window->fake.LoseOutput();
        QTRY_VERIFY_WITH_TIMEOUT(!window->boxes.shown.empty(), 10000);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.takeFirst().first().toMap(),
                 QVariantMap({{"PlaybackStatus", "Stopped"}, {"CanPlay", true}}));
    }
    // The title reader is replaced by one blocked on a latch, so until release the title is the
    // file's name. done is atomic because the test waits on it from outside the reader.
    void aLateTitleIsTold() {
        std::latch release{1};
        std::atomic<bool> done = false;
        window->Control<TitleReader>("Titles")->SetReader([&](const std::string&) {
            release.wait();
            done = true;
            return std::string("Late");
        });
        QSignalSpy changes(host.get(), &MprisHost::PlayerPropertiesChanged);
        window->Select("song.mid");
        QCOMPARE(Player().Metadata().value("xesam:title").toString(), QString("song.mid"));
        // Drops the change from the selection itself, so only the late title's change is counted.
        changes.clear();
        release.count_down();
        QTRY_VERIFY_WITH_TIMEOUT(done && !changes.isEmpty(), 10000);
        QCOMPARE(changes.first().first().toMap().value("Metadata").toMap().value("xesam:title"),
                 QVariant("Late"));
    }

    // With an empty title, Label1 is blank and the title falls back to the file name. The track id
    // follows the file: choosing song.mid again gives its first id back.
    void anotherFileIsAnotherTrack() {
        window->Select("song.mid");
        const QVariantMap song = Player().Metadata();
        window->Select("no title.mid");
        const QVariantMap untitled = Player().Metadata();
        QCOMPARE(window->Control<QLabel>("Label1")->text(), QString());
        QCOMPARE(untitled.value("xesam:title").toString(), QString("no title.mid"));
        QVERIFY(TrackId(untitled) != TrackId(song));
        window->Select("song.mid");
        QCOMPARE(TrackId(Player().Metadata()), TrackId(song));
    }

    // Each byte that needs it is percent-encoded: a space as %20, "%" as %25, "#" as %23. A byte
    // that is not UTF-8, like 0xE9, stays %E9 rather than becoming a replacement character.
    void fileUrlsKeepTheBytes_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << QByteArray("/m/a.mid") << "file:///m/a.mid";
        QTest::newRow("space") << QByteArray("/m/a b.mid") << "file:///m/a%20b.mid";
        QTest::newRow("percent") << QByteArray("/m/100%.mid") << "file:///m/100%25.mid";
        QTest::newRow("hash") << QByteArray("/m/#1.mid") << "file:///m/%231.mid";
        QTest::newRow("utf-8") << QByteArray("/m/\xc3\xa9.mid") << "file:///m/%C3%A9.mid";
        QTest::newRow("not utf-8") << QByteArray("/m/\xe9.mid") << "file:///m/%E9.mid";
    }
    void fileUrlsKeepTheBytes() {
        QFETCH(QByteArray, path);
        QFETCH(QString, url);
        QCOMPARE(FileUrlOfPath(path), url);
    }

    // The bar takes 2000·log10(gain), rounded and clamped to ±2000: 2.0 gives 602.06, so 602, and
    // 1000.0 gives 6000, so 2000. Zero and negative gains have no logarithm and land on the left
    // end.
    void volumeMovesTheBar_data() {
        QTest::addColumn<double>("gain");
        QTest::addColumn<int>("value");
        QTest::newRow("unity") << 1.0 << 0;
        QTest::newRow("tenth") << 0.1 << -2000;
        QTest::newRow("ten times") << 10.0 << 2000;
        QTest::newRow("twice") << 2.0 << 602;
        QTest::newRow("half") << 0.5 << -602;
        QTest::newRow("above the right end") << 1000.0 << 2000;
        QTest::newRow("below the left end") << 0.001 << -2000;
        QTest::newRow("silence") << 0.0 << -2000;
        QTest::newRow("negative") << -1.0 << -2000;
    }
    void volumeMovesTheBar() {
        QFETCH(double, gain);
        QFETCH(int, value);
        // Start away from the value so that setting it is a change.
        Bar()->setValue(value == 1000 ? 0 : 1000);
        // Clears earlier calls, the one from the setValue above included, so only the property's
        // own call remains.
        window->TakeCalls();
        QSignalSpy changes(host.get(), &MprisHost::PlayerPropertiesChanged);
        Player().setProperty("Volume", gain);
        QCOMPARE(Bar()->value(), value);
        QCOMPARE(window->TakeCalls(), QStringList({Sent(value)}));
        // Label3 shows positive values with a plus sign, e.g. "+602".
        QCOMPARE(window->Control<QLabel>("Label3")->text(),
                 value > 0 ? QString("+%1").arg(value) : QString::number(value));
        QCOMPARE(changes.size(), 1);
        // The reported Volume is the gain of the rounded bar value, not the gain asked for: 2.0
        // comes back as 10^(602/2000) ≈ 1.99986.
        const double heard = changes.first().first().toMap().value("Volume").toDouble();
        QVERIFY2(qAbs(heard - std::pow(10.0, value / 2000.0)) < 1e-9,
                 qPrintable(QString::number(heard)));
    }

    // The read is the inverse, 10^(value/2000), within 0.001.
    void volumeReadsTheBar_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("gain");
        QTest::newRow("left end") << -2000 << 0.1;
        QTest::newRow("centre") << 0 << 1.0;
        QTest::newRow("6 dB up") << 602 << 2.0;
        QTest::newRow("right end") << 2000 << 10.0;
    }
    void volumeReadsTheBar() {
        QFETCH(int, value);
        QFETCH(double, gain);
        Bar()->setValue(value);
        QVERIFY2(qAbs(Player().Volume() - gain) < 0.001,
                 qPrintable(QString::number(Player().Volume())));
    }

    // Play with no file shows the same box PLAY does, sends no calls and stays Stopped.
    void playWithNoFileAsksForOneAsPlayDoes() {
        Player().Play();
        Answered();
        QVERIFY(window->boxes.shown == std::vector<Shown>{ChooseAFile});
        QVERIFY(window->TakeCalls().isEmpty());
        QCOMPARE(Player().PlaybackStatus(), QString("Stopped"));
    }

    // Pause stops, and PlayPause toggles. Three PlayPause calls before any answer end Playing, so
    // each is applied in turn. Next, Previous and Seek change nothing.
    void methodsPressTheButtons_data() {
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QString>("status");
        QTest::newRow("play") << QStringList{"Play"} << "Playing";
        QTest::newRow("play twice") << QStringList{"Play", "Play"} << "Playing";
        QTest::newRow("stop") << QStringList{"Play", "Stop"} << "Stopped";
        QTest::newRow("pause stops") << QStringList{"Play", "Pause"} << "Stopped";
        QTest::newRow("play-pause plays") << QStringList{"PlayPause"} << "Playing";
        QTest::newRow("play-pause stops") << QStringList{"Play", "PlayPause"} << "Stopped";
        QTest::newRow("play-pause twice at once")
            << QStringList{"PlayPause", "PlayPause", "PlayPause"} << "Playing";
        QTest::newRow("next, previous and seek do nothing")
            << QStringList{"Play", "Next", "Previous", "Seek"} << "Playing";
    }
    void methodsPressTheButtons() {
        QFETCH(QStringList, methods);
        QFETCH(QString, status);
        window->Select("song.mid");
        for (const QString& method : methods) {
            if (method == "Seek") {
                Player().Seek(1000000);
                continue;
            }
            // Invoked by name; the QVERIFY fails if no such invokable method exists.
            QVERIFY(QMetaObject::invokeMethod(&Player(), method.toLatin1().constData()));
        }
        Answered();
        QCOMPARE(Player().PlaybackStatus(), status);
        QVERIFY(window->boxes.shown.empty());
    }

    // Play and Stop through the player must make the same backend calls as clicking the buttons.
    void playAndStopMakeTheButtonsCalls() {
        window->Select("song.mid");
        // A first round, so that both rounds compared replace a loaded song.
        window->Click("Command1");
        window->Click("Command2");
        window->TakeCalls();
        window->Click("Command1");
        window->Click("Command2");
        const QStringList clicked = window->TakeCalls();
        QVERIFY(!clicked.isEmpty());
        Player().Play();
        Answered();
        Player().Stop();
        Answered();
        // The song's numbers count on, so compare the calls without them.
        const auto names = [](QStringList calls) {
            return calls.replaceInStrings(QRegularExpression("\\d+"), "N");
        };
        QCOMPARE(names(window->TakeCalls()), names(clicked));
    }

    // What a second start of the program, or the desktop, hands over: STOP, then the new file
    // chosen and played, once the call has been answered.
    void openUriStopsThenPlaysTheFile() {
        window->Select("song.mid");
        window->Click("Command1");
        window->TakeCalls();
        // Before Answered, the chosen file is still song.mid. Afterwards the calls start with the
        // stop of the first segment, load the new path, and end playing the second segment.
        const QByteArray path = folder.filePath("no title.mid").toUtf8();
        Player().OpenUri(FileUrlOfPath(path));
        QCOMPARE(window->form->CurrentFilePath(), folder.filePath("song.mid").toUtf8());
        Answered();
        QCOMPARE(window->form->CurrentFilePath(), path);
        QCOMPARE(Player().PlaybackStatus(), QString("Playing"));
        QCOMPARE(Player().Metadata().value("xesam:url").toString(), FileUrlOfPath(path));
        const QStringList calls = window->TakeCalls();
        QCOMPARE(calls.first(), QString("performance1.StopSegment(segment1, state1, 0, 0)"));
        QCOMPARE(calls.last(), QString("performance1.PlaySegment(segment2, 0, 0)"));
        QVERIFY(calls.contains("loader1.LoadSegment(" + QString::fromUtf8(path) + ")"));
    }

    // While an application-modal box is open, OpenUri waits. The 500 ms wait shows it is held back
    // and not just slow, and playback starts once the box closes.
    void openUriWaitsUntilTheOpenBoxIsClosed() {
        QMessageBox box(QMessageBox::Critical, "エラー", "?");
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        Player().OpenUri(FileUrlOfPath(folder.filePath("song.mid").toUtf8()));
        Answered();
        QTest::qWait(500);
        QVERIFY(window->TakeCalls().isEmpty());
        QCOMPARE(Player().PlaybackStatus(), QString("Stopped"));
        box.close();
        QTRY_COMPARE(Player().PlaybackStatus(), QString("Playing"));
        QCOMPARE(window->form->CurrentFilePath(), folder.filePath("song.mid").toUtf8());
    }

    // A folder moves the lists there, as a drop of it does, and plays nothing; not while a
    // song plays, when the lists are locked.
    void openUriOfAFolderMovesTheLists() {
        // When stopped, opening a folder moves Dir1 and plays nothing. While playing, the lists
        // are locked: Dir1 stays put, playback continues and no calls are made.
        QTemporaryDir other;
        Player().OpenUri(FileUrlOfPath(other.path().toUtf8()));
        Answered();
        QCOMPARE(window->Control<DirListBox>("Dir1")->Path(), other.path().toUtf8());
        QVERIFY(window->TakeCalls().filter("PlaySegment").isEmpty());
        QCOMPARE(Player().PlaybackStatus(), QString("Stopped"));

        window->form->OpenFolder(folder.path().toUtf8());
        window->Select("song.mid");
        window->Click("Command1");
        window->TakeCalls();
        Player().OpenUri(FileUrlOfPath(other.path().toUtf8()));
        Answered();
        QCOMPARE(window->Control<DirListBox>("Dir1")->Path(), folder.path().toUtf8());
        QCOMPARE(Player().PlaybackStatus(), QString("Playing"));
        QVERIFY(window->TakeCalls().isEmpty());
    }

    // Another scheme, a file URL with a host, a bare name and an empty string each make no calls
    // and choose no file.
    void openUriOfWhatIsNoLocalFileDoesNothing() {
        for (const char* uri :
             {"https://example.org/song.mid", "file://elsewhere/song.mid", "song.mid", ""}) {
            Player().OpenUri(QString::fromLatin1(uri));
            Answered();
            QVERIFY2(window->TakeCalls().isEmpty(), uri);
            QVERIFY2(window->form->CurrentFilePath().isEmpty(), uri);
        }
    }

    // Quit takes effect only once answered, and exit status is 0. A second window closed by its
    // close button after the same steps must make the same calls as Quit did.
    void quitClosesTheWindowAsItsCloseButtonDoes() {
        window->Select("song.mid");
        window->Click("Command1");
        window->TakeCalls();
        host->Root().Quit();
        QVERIFY(!window->form->IsUnloaded()); // not before the call is answered
        Answered();
        QVERIFY(window->form->IsUnloaded());
        QCOMPARE(window->form->ExitStatus(), 0);

        LoadedWindow closed(folder.path());
        closed.Select("song.mid");
        closed.Click("Command1");
        closed.TakeCalls();
        QVERIFY(closed.form->close());
        const QStringList calls = window->TakeCalls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls, closed.TakeCalls());
    }
};

QTEST_MAIN(MediaControlsTest)
#include "media_controls_test.moc"
