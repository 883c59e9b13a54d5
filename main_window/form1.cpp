#include "form1.h"

#include "access_key_label.h"
#include "contrast.h"
#include "event_log.h"
#include "handler_guard.h"
#include "main_window/lists/dir_list_box.h"
#include "main_window/lists/drive_list_box.h"
#include "main_window/lists/file_list_box.h"
#include "main_window/lists/file_names.h"
#include "system_colours.h"
#include "title_reader.h"
#include "twips.h"
#include "volume_description.h"
#include "window_icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <cstdint>

namespace {

constexpr const char* DirectSoundCannotBeUsed = "だいれくとさうんどは使えないのだ!";
constexpr const char* DirectMusicCannotBeUsed = "だいれくとみゅーじっくは使えないのだ!";
constexpr const char* ChooseAFile = "ファイルをを選択してね";
constexpr const char* SegmentCannotBeMade = "みゅーじっく・せぐめんとが作成できない！";
constexpr const char* SoundOutputLost = "サウンド出力が失われました。";

constexpr std::int32_t CooperativeLevel = 2;
constexpr std::int32_t RepeatUntilStopped = -1;
// How often a playing song's output is looked at: a lost one is noticed soon
// after the sound module can tell.
constexpr int OutputCheckMilliseconds = 500;

// How often a file that waits for a message box to close looks again.
constexpr int OpenWhenNoBoxMilliseconds = 100;

constexpr int ClientWidth = 6045;
constexpr int ClientHeight = 4095;

struct Twips {
    int left, top, width, height;
};

} // namespace

Form1::Form1(Dx7DSndSupport& sound, MessageBoxes& messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      sound_(sound), boxes_(messages, closing_), messages_(boxes_) {
    setObjectName("Form1");
    setWindowTitle("Kestrova");
    setWindowIcon(KestrovaIcon());
    setPalette(WithReadableDisabledText(palette()));
    CreateControls();
    ConnectHandlers();
    // Heard on the set-up's own thread; handled on this one, unless the
    // window has gone by then.
    sound_.SetSetUpListener([this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded(&Form1::DirectMusic_SetUpEnded); }, Qt::QueuedConnection);
    });

    // The lists open on the directory the program was started in.
    const QByteArray here = CurrentFolder();
    Drive1->ShowDriveOf(here);
    Dir1->SetPath(here);
    File1->setFocus();
}

Form1::~Form1() {
    sound_.SetSetUpListener(nullptr);
}

void Form1::CreateControls() {
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const auto place = [&](QWidget* control, const char* name, Twips at) {
        control->setObjectName(name);
        control->setGeometry(TwipsToPixels(at.left, dpiX), TwipsToPixels(at.top, dpiY),
                             TwipsToPixels(at.width, dpiX), TwipsToPixels(at.height, dpiY));
    };
    setFixedSize(TwipsToPixels(ClientWidth, dpiX), TwipsToPixels(ClientHeight, dpiY));

    // Created in tab order, labels included, so that the focus chain is the
    // tab order and a label's access key finds the control after it.
    File1 = new FileListBox(this);
    place(File1, "File1", {2880, 120, 3015, 2970});

    Dir1 = new DirListBox(this);
    place(Dir1, "Dir1", {120, 480, 2655, 2610});

    Drive1 = new DriveListBox(this);
    place(Drive1, "Drive1", {120, 120, 2655, 300});

    Label1 = new QLabel(this);
    place(Label1, "Label1", {120, 3120, 5775, 285});
    Label1->setTextFormat(Qt::PlainText); // titles come from files: never markup
    Label1->setFrameShape(QFrame::Box);
    Label1->setLineWidth(1);
    Label1->setAutoFillBackground(true);
    QPalette white = Label1->palette();
    const QColor paper(255, 255, 255);
    white.setColor(QPalette::Window, paper);
    // A dark theme's light text would vanish on the white the title forces.
    white.setColor(QPalette::WindowText,
                   ReadableOn(std::span(&paper, 1), white.color(QPalette::WindowText), Qt::black));
    Label1->setPalette(white);

    Command1 = new QPushButton("PLAY", this);
    place(Command1, "Command1", {120, 3480, 1935, 495});

    Command2 = new QPushButton("STOP", this);
    place(Command2, "Command2", {2160, 3480, 1935, 495});

    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    place(HScroll1, "HScroll1", {4200, 3720, 1695, 255});
    HScroll1->setRange(-2000, 2000);
    HScroll1->setValue(0);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys are inverted for scrolling a view; a volume bar
    // grows with Right, Up and Page Up.
    HScroll1->setInvertedControls(false);
    DescribeVolumeInDecibels(HScroll1);

    Label2 = new AccessKeyLabel("&Volume:", this);
    place(Label2, "Label2", {4200, 3480, 1695, 255});
    Label2->Describes(HScroll1);

    Label3 = new QLabel("0", this);
    place(Label3, "Label3", {5040, 3480, 855, 255});
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(OutputCheckMilliseconds);

    Titles = new TitleReader([this](const QString& title) { ShowTitle(title); }, this);
    Titles->setObjectName("Titles");

    OpenWhenNoBox = new QTimer(this);
    OpenWhenNoBox->setObjectName("OpenWhenNoBox");
    OpenWhenNoBox->setInterval(OpenWhenNoBoxMilliseconds);
    setAcceptDrops(true);
}

// The music system's set-up failing after the window showed ends the program
// as it would have at start, whichever handler finds out.
void Form1::Guarded(void (Form1::*handler)()) {
    if (unloaded_) {
        return;
    }
    // Never inside another handler's wait: it goes on once that one has ended.
    if (waiting_.IsWaiting()) {
        idleQueue_.emplace_back([this, handler] { Guarded(handler); });
        return;
    }
    bool setUpFailed = false;
    RunGuarded(
        [&] {
            try {
                (this->*handler)();
            } catch (const MusicService::SetUpError&) {
                setUpFailed = true;
            }
        },
        messages_);
    if (setUpFailed) {
        RestoreDefaultPointer();
        Guarded(&Form1::DirectMusic_SetUpEnded);
    }
    RunQueuedLater();
}

void Form1::WhenIdle(std::function<void()> request) {
    if (waiting_.IsWaiting()) {
        idleQueue_.push_back(std::move(request));
        return;
    }
    request();
    RunQueuedLater();
}

// Posted rather than run here: the handler that waited may still be on the stack.
void Form1::RunQueuedLater() {
    if (!idleQueue_.empty() && !waiting_.IsWaiting()) {
        QTimer::singleShot(0, this, &Form1::RunQueued);
    }
}

void Form1::RunQueued() {
    while (!idleQueue_.empty() && !waiting_.IsWaiting()) {
        const std::function<void()> request = std::move(idleQueue_.front());
        idleQueue_.pop_front();
        request();
    }
}

void Form1::ConnectHandlers() {
    connect(Drive1, &DriveListBox::Change, this, [this] { Guarded(&Form1::Drive1_Change); });
    connect(Dir1, &DirListBox::Change, this, [this] { Guarded(&Form1::Dir1_Change); });
    connect(File1, &FileListBox::Click, this, [this] { Guarded(&Form1::File1_Click); });
    connect(Command1, &QPushButton::clicked, this, [this] { Guarded(&Form1::Command1_Click); });
    connect(Command2, &QPushButton::clicked, this, [this] { Guarded(&Form1::Command2_Click); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded(&Form1::Timer1_Timer); });
    connect(OpenWhenNoBox, &QTimer::timeout, this, &Form1::OpenWaitingFile);
    // The bar's value follows the thumb while it is dragged, so each position
    // changes the value once: a change during a drag is a scroll, any other a
    // change. Releasing the thumb moves nothing and sends nothing more.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] {
        Guarded(HScroll1->isSliderDown() ? &Form1::HScroll1_Scroll : &Form1::HScroll1_Change);
    });
    ConnectStateChanged();
}

bool Form1::Load() {
    if (!RunGuarded([this] { Form_Load(); }, messages_)) {
        Unload(1);
    }
    return !unloaded_;
}

void Form1::Unload(int exitStatus) {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    // A failure while releasing is shown, and the program still ends.
    exitStatus_ = RunGuarded([this] { Form_Unload(); }, messages_) ? exitStatus : 1;
    QCoreApplication::exit(exitStatus_);
}

void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    if (waiting_.IsWaiting()) {
        // The wait is given up, and the program ends as soon as its handler has.
        closing_ = true;
        waiting_.Abandon();
        idleQueue_.clear();
        idleQueue_.emplace_back([this] { Unload(0); });
        return;
    }
    Unload(0);
}

void Form1::showEvent(QShowEvent* event) {
    if (!shownBefore_) {
        shownBefore_ = true;
        waitHere_.emplace(waiting_);
        if (const QScreen* here = screen()) {
            // move() places the frame, so centre the frame where it is known.
            QRect frame(QPoint(), frameGeometry().size());
            frame.moveCenter(here->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void Form1::Form_Load() {
    // The native window is created here but stays hidden until loading succeeds.
    const auto window = static_cast<MusicService::WindowHandle>(winId());
    if (!sound_.InitDirectSound(window, CooperativeLevel)) {
        messages_.ShowMessage(MessageIcon::Critical, ErrorCaption, DirectSoundCannotBeUsed);
        Unload(1);
        return;
    }
    if (!sound_.InitDirectMusic()) {
        messages_.ShowMessage(MessageIcon::Critical, ErrorCaption, DirectMusicCannotBeUsed);
        Unload(1);
        return;
    }
}

// The same end as a music system that cannot be set up at start.
void Form1::DirectMusic_SetUpEnded() {
    if (sound_.CheckDirectMusic()) {
        return;
    }
    Timer1->stop();
    messages_.ShowMessage(MessageIcon::Critical, ErrorCaption, DirectMusicCannotBeUsed);
    Unload(1);
}

void Form1::Form_Unload() {
    sound_.UnloadMusic(Song);
    sound_.ReleaseDirectMusic();
    sound_.ReleaseDirectSound();
}

void Form1::Drive1_Change() {
    // A drive that cannot be read leaves the other lists where they were.
    Dir1->SetDrive(Drive1->Drive());
}

void Form1::Dir1_Change() {
    // A folder that cannot be read leaves the file list as it was.
    File1->SetPath(Dir1->Path());
}

void Form1::File1_Click() {
    CurrentFile = File1->FilePath();
    Titles->Read(CurrentFile.toStdString());
    // Read now, so that PLAY finds the song and its instruments in memory.
    sound_.PrepareMusic(CurrentFile.toStdString());
}

void Form1::Command1_Click() {
    LogUserAction("PLAY");
    if (File1->FileName().isEmpty()) {
        messages_.ShowMessage(MessageIcon::None, Dx7DSndSupport::ProgramTitle, ChooseAFile);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sound_.UnloadMusic(Song);
    Song = sound_.LoadMusic(CurrentFile.toStdString());
    SongFile = Song.IsEmpty() ? QByteArray() : CurrentFile;
    if (Song.IsEmpty()) {
        QApplication::restoreOverrideCursor();
        messages_.ShowMessage(MessageIcon::Critical, ErrorCaption, SegmentCannotBeMade,
                              sound_.LoadFailure());
        return;
    }
    sound_.PlayMusic(Song, RepeatUntilStopped);
    Command1->setEnabled(false);
    File1->setEnabled(false);
    Dir1->setEnabled(false);
    Drive1->setEnabled(false);
    const QColor inactiveTitle = InactiveTitleColour(palette());
    Dir1->SetForeColor(inactiveTitle);
    Drive1->SetForeColor(inactiveTitle);
    Timer1->start();
    QApplication::restoreOverrideCursor();
}

void Form1::Command2_Click() {
    LogUserAction("STOP");
    sound_.StopMusic(Song);
    Timer1->stop();
    Command1->setEnabled(true);
    File1->setEnabled(true);
    Dir1->setEnabled(true);
    Drive1->setEnabled(true);
    // Black, unless the theme's lists are too dark for it.
    const QColor black = ListTextColour(palette(), Qt::black);
    Dir1->SetForeColor(black);
    Drive1->SetForeColor(black);
}

// Nothing is heard once the output has gone, so the window says so and goes
// back to what STOP leaves; the next PLAY opens the output again.
void Form1::Timer1_Timer() {
    if (!sound_.OutputLost()) {
        return;
    }
    // Stopped first: the message box below runs the event loop, and one box is enough.
    Timer1->stop();
    Command2_Click();
    messages_.ShowMessage(MessageIcon::Critical, ErrorCaption, SoundOutputLost);
}

void Form1::HScroll1_Change() {
    SendVolume();
}

void Form1::HScroll1_Scroll() {
    SendVolume();
}

void Form1::ShowTitle(const QString& title) {
    Label1->setText(title);
    emit StateChanged();
}

void Form1::SendVolume() {
    const std::int32_t v = HScroll1->value();
    LogUserAction("VOLUME " + std::to_string(v));
    sound_.SetMusicVolume(v);
    Label3->setText(v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v));
}
