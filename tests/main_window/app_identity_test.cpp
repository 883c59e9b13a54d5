#include "main_window/app_identity.h"
#include "main_window/run_kestrova.h"
#include "window_fixture.h"

#include <QApplication>
#include <QEvent>
#include <optional>

namespace {

struct Identity {
    QString name, version, desktopFileName;
};

Identity CurrentIdentity() {
    return {QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
            QGuiApplication::desktopFileName()};
}

const Identity Kestrova{"kestrova", "1.00", "io.github.kestrova.Kestrova"};

// Notes the program's identity when the window gets its native window, the one
// the window system is told about.
class NativeWindowWatcher : public QObject {
public:
    NativeWindowWatcher() { qApp->installEventFilter(this); }
    ~NativeWindowWatcher() override { qApp->removeEventFilter(this); }
    std::optional<Identity> atNativeWindow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange && watched->objectName() == "Form1" &&
            !atNativeWindow) {
            atNativeWindow = CurrentIdentity();
        }
        return false;
    }
};

} // namespace

// Who the program says it is to the toolkit and the desktop.
class AppIdentity : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // As a program that has said nothing of itself.
        QCoreApplication::setApplicationName("app_identity_test");
        QCoreApplication::setApplicationVersion({});
        QGuiApplication::setDesktopFileName({});
    }

    void itIsKestrovaWithTheDesktopEntrysName() {
        SetKestrovaIdentity();
        QCOMPARE(QCoreApplication::applicationName(), Kestrova.name);
        QCOMPARE(QCoreApplication::applicationVersion(), Kestrova.version);
        QCOMPARE(QGuiApplication::desktopFileName(), Kestrova.desktopFileName);
    }

    void theProgramSaysItBeforeItsWindowIsMade() {
        QTemporaryDir folder;
        InFolder here(folder.path());
        RecordingMusicService fake;
        fake.Fail("CreateSoundDevice"); // ends the run once the window is made
        RecordingMessageBoxes boxes;
        Dx7DSndSupport sound(fake.RootFactory(), boxes);
        NativeWindowWatcher watcher;
        QCOMPARE(RunKestrova(sound, boxes), 1);
        QVERIFY(watcher.atNativeWindow.has_value());
        QCOMPARE(watcher.atNativeWindow->name, Kestrova.name);
        QCOMPARE(watcher.atNativeWindow->version, Kestrova.version);
        QCOMPARE(watcher.atNativeWindow->desktopFileName, Kestrova.desktopFileName);
    }
};

QTEST_MAIN(AppIdentity)
#include "app_identity_test.moc"
