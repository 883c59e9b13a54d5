#pragma once

// A loaded Form1 wired to the recording music system, started in a folder of
// the test's own so the lists show files the test wrote.

#include "main_window/form1.h"
#include "main_window/lists/dir_list_box.h"
#include "main_window/lists/drive_list_box.h"
#include "main_window/lists/file_list_box.h"
#include "main_window/lists/file_names.h"
#include "support/recording_music_service.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

// A Standard MIDI File made of the few bytes a test cares about.
namespace MidiBytes {

inline QByteArray Chunk(const char* id, const QByteArray& body) {
    QByteArray chunk(id, 4);
    const auto size = static_cast<quint32>(body.size());
    chunk += char(size >> 24);
    chunk += char(size >> 16);
    chunk += char(size >> 8);
    chunk += char(size);
    return chunk + body;
}

// A meta event at delta time 0: FF type length data.
inline QByteArray Meta(quint8 type, const QByteArray& data) {
    return QByteArray("\x00\xFF", 2) + char(type) + char(data.size()) + data;
}

inline QByteArray Header(quint16 format, quint16 tracks, quint16 division) {
    const char words[] = {char(format >> 8), char(format),        char(tracks >> 8),
                          char(tracks),      char(division >> 8), char(division)};
    return Chunk("MThd", QByteArray(words, sizeof words));
}

// One track named `title` that holds a single note.
inline QByteArray SongNamed(const QByteArray& title) {
    const QByteArray note("\x00\x90\x3C\x64\x60\x80\x3C\x40", 8);
    return Header(0, 1, 96) + Chunk("MTrk", Meta(0x03, title) + note + Meta(0x2F, {}));
}

} // namespace MidiBytes

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QStringList ToStrings(const std::vector<std::string>& calls) {
    QStringList list;
    for (const auto& call : calls) {
        list << QString::fromStdString(call);
    }
    return list;
}

// What PLAY asks of the recording music system for the file at path, loaded as the
// segment'th segment.
inline QStringList PlayCalls(const QString& path, int segment) {
    const QString s = QString("segment%1").arg(segment);
    return {"loader1.LoadSegment(" + path + ")",
            s + ".SetStandardMidiFile()",
            s + ".Download(performance1)",
            s + ".SetRepeats(-1)",
            s + ".SetStartPoint(0)",
            "performance1.PlaySegment(" + s + ", 0, 0)"};
}

// Makes the folder, named in the file system's bytes, the current directory for as long as it
// lives.
class InFolder {
public:
    explicit InFolder(const QString& folder) : InFolder(QFile::encodeName(folder)) {}
    explicit InFolder(const QByteArray& folder) : previous_(CurrentFolder()) {
        entered_ = ::chdir(folder.constData()) == 0;
    }
    ~InFolder() { static_cast<void>(::chdir(previous_.constData())); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

    bool Entered() const { return entered_; }

private:
    QByteArray previous_;
    bool entered_ = false;
};

struct LoadedWindow {
    explicit LoadedWindow(const QString& folder) : LoadedWindow(QFile::encodeName(folder)) {}
    explicit LoadedWindow(const QByteArray& folder) : here(folder) {
        form = std::make_unique<Form1>(sound, boxes);
        loaded = form->Load();
        fake.TakeCalls();
    }

    template <typename T = QWidget> T* Control(const char* name) const {
        return form->findChild<T*>(name);
    }

    // Selects the file as a click on it would.
    void Select(const QString& name) const {
        auto* files = Control<QListWidget>("File1");
        const auto found = files->findItems(name, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(name));
        files->setCurrentItem(found.first());
    }

    void Click(const char* button) const { QTest::mouseClick(Control(button), Qt::LeftButton); }

    QStringList TakeCalls() { return ToStrings(fake.TakeCalls()); }

    InFolder here;
    RecordingMusicService fake;
    RecordingMessageBoxes boxes;
    Dx7DSndSupport sound{fake.RootFactory(), boxes};
    std::unique_ptr<Form1> form;
    bool loaded = false;
};
