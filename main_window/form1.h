#pragma once

#include "event_loop_waiting.h"
#include "main_window/opening/path_kind.h"
#include "sound/dx7_dsnd_support.h"
#include "sound/message_boxes.h"
#include "sound/song_handle.h"

#include <QByteArray>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>

class AccessKeyLabel;
class DirListBox;
class DriveListBox;
class FileListBox;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollBar;
class QTimer;
class TitleReader;

// The program's one window: a MIDI file chooser, PLAY, STOP and a volume bar.
// Each control event has one handler, named after the control and the event.
// The sound module and the message boxes are handed in, so tests can record
// what the window asks of them.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(Dx7DSndSupport& sound, MessageBoxes& messages, QWidget* parent = nullptr);
    ~Form1() override;

    // Raises the load event. False when the audio could not be set up: the
    // window has then unloaded and must not be shown.
    bool Load();
    bool IsUnloaded() const { return unloaded_; }
    // What the program should exit with once the window has unloaded.
    int ExitStatus() const { return exitStatus_; }
    // The song PLAY last loaded, and the path of the file last chosen in the file list, as the
    // file system's bytes.
    const SongHandle& CurrentSong() const { return Song; }
    const QByteArray& CurrentFilePath() const { return CurrentFile; }

    // What the desktop's media controls read and do: the controls' state, and
    // the same clicks and bar moves a person makes (form1_media_state.cpp).
    bool IsPlaying() const;
    bool CanPlay() const;
    QString TitleShown() const;
    // Where the song stands while it plays; and the chosen file's length, once
    // PLAY has loaded it (zero before).
    std::optional<MusicService::PlayPosition> PlayPosition() const;
    std::chrono::microseconds ChosenSongLength() const;
    int VolumeValue() const;
    void SetVolumeValue(int value);
    // While a song plays, it can be moved to any place of its own time, its
    // parts as playing from the start would have left them.
    bool CanSeek() const;
    // False, and nothing moved, when no song plays.
    bool SeekTo(std::chrono::microseconds fromStart);
    // How fast songs play, 0.5 to 2, their pitch kept; held until changed or
    // the program ends. 0 stops the song, as a pause would; anything else
    // outside the range is ignored.
    double Rate() const { return rate_; }
    void SetRate(double rate);
    void ClickPlay();
    void ClickStop();

    // Runs `request` now, or, while a handler waits for the sound module or the
    // file system (PLAY waiting for its song), once that handler has ended:
    // what the desktop asks of the window waits its turn, as a person's clicks do.
    void WhenIdle(std::function<void()> request);

    // What the desktop hands the window, a file to play or a folder to look in, over the bus,
    // by a drop or on the command line (form1_opening.cpp). A file is played as a person would
    // play it: STOP if a song plays, the lists to its folder, the file chosen as a click on it
    // would choose it, PLAY. While a message box is open it waits for the box to close; of
    // several that come meanwhile, the last is played. A folder moves the lists there, unless a
    // song plays and holds them.
    void OpenFile(const QByteArray& filePath);
    void OpenFolder(const QByteArray& folder);
    // A folder is opened as a folder, anything else as a file.
    void OpenPath(const QByteArray& path);

signals:
    // Whenever what the above read may have changed, whoever changed it: a
    // handler, the output's watchdog, a title read late.
    void StateChanged();

public slots:
    void Form_Load();
    void Form_Unload();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();
    void Command2_Click();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void Timer1_Timer();
    // The music system's set-up, which went on after the window showed, has ended.
    void DirectMusic_SetUpEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void ConnectStateChanged();
    void Guarded(void (Form1::*handler)());
    void Unload(int exitStatus);
    void SendVolume();
    void ShowTitle(const QString& title);
    void OpenWaitingFile();
    void MoveListsTo(const QByteArray& folder);
    bool Takes(const QMimeData& dragged);
    void RunQueuedLater();
    void RunQueued();

    // No box once the window is closing: a PLAY given up for it has nothing to say.
    class BoxesUnlessClosing : public MessageBoxes {
    public:
        BoxesUnlessClosing(MessageBoxes& boxes, const bool& closing)
            : boxes_(boxes), closing_(closing) {}
        using MessageBoxes::ShowMessage;
        void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                         const std::string& details) override {
            if (!closing_) {
                boxes_.ShowMessage(icon, caption, text, details);
            }
        }

    private:
        MessageBoxes& boxes_;
        const bool& closing_;
    };

    // How this thread waits for the sound module and the file system once the
    // window shows: with the event loop running (see patience/waiting.h for the
    // rule it keeps). Before, there is nothing to repaint and nobody on the bus
    // to answer, and start-up keeps its order.
    EventLoopWaiting waiting_;
    std::optional<Patience::WaitHereWith> waitHere_;
    // What came while a handler waited, run once it has ended, in order.
    std::deque<std::function<void()>> idleQueue_;
    bool closing_ = false; // closed while a handler waited
    PathKinds pathKinds_;

    Dx7DSndSupport& sound_;
    BoxesUnlessClosing boxes_;
    MessageBoxes& messages_;
    bool unloaded_ = false;
    bool shownBefore_ = false;
    int exitStatus_ = 0;
    SongHandle Song;
    QByteArray CurrentFile;
    QByteArray SongFile; // the file Song was loaded from
    double rate_ = 1.0;
    // The place last sought, read as the song's position until the audio
    // thread has surely taken it there.
    struct Sought {
        std::chrono::microseconds fromStart{0};
        std::chrono::steady_clock::time_point when;
    };
    std::optional<Sought> sought_;

    FileListBox* File1 = nullptr;
    DirListBox* Dir1 = nullptr;
    DriveListBox* Drive1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    AccessKeyLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTimer* Timer1 = nullptr;
    TitleReader* Titles = nullptr;
    // Looks again for a moment without a message box, while a file waits for one.
    QTimer* OpenWhenNoBox = nullptr;
    QByteArray waitingFile_;
    bool dragTaken_ = false; // what the drag over the window holds can be dropped
};
