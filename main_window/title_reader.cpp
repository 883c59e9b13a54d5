#include "title_reader.h"

#include "midi_info/read_midi_info.h"
#include "patience/waiting.h"

#include <mutex>

// What the reading threads and the event thread share; each thread holds a
// reference, so a read that hangs outlives the window harmlessly.
struct TitleReader::Shared {
    std::mutex Lock;
    TitleReader* Receiver = nullptr; // under Lock; none once the reader is gone
    std::uint64_t Latest = 0;        // under Lock; the number of the newest read
};

struct TitleReader::Answer {
    Patience::Flag Done;
    bool Late = false;  // under Shared::Lock; the event thread stopped waiting
    bool Ready = false; // under Shared::Lock
    std::string Title;  // under Shared::Lock
};

namespace {

QString FromUtf8(const std::string& title) {
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

std::string RunRead(const TitleReader::ReadTitle& read, const std::string& path) {
    try {
        return read(path);
    } catch (...) {
        return {};
    }
}

} // namespace

TitleReader::TitleReader(Show show, QObject* parent)
    : QObject(parent), show_(std::move(show)),
      read_([](const std::string& path) { return Module1::ReadMidiInfo(path).Title; }),
      shared_(std::make_shared<Shared>()) {
    shared_->Receiver = this;
}

TitleReader::~TitleReader() {
    const std::lock_guard lock(shared_->Lock);
    shared_->Receiver = nullptr;
}

void TitleReader::Read(const std::string& path) {
    std::uint64_t request = 0;
    {
        const std::lock_guard lock(shared_->Lock);
        request = ++shared_->Latest;
    }
    auto answer = std::make_shared<Answer>();
    const bool started =
        workers_.Start(path, [shared = shared_, answer, request, read = read_, path] {
            std::string title = RunRead(read, path);
            const std::lock_guard lock(shared->Lock);
            answer->Title = title;
            answer->Ready = true;
            answer->Done.Raise();
            // Under the lock, so that the reader cannot go between the look and
            // the post; once posted, the answer goes with the reader if it goes
            // before the answer arrives.
            if (answer->Late && shared->Receiver && request == shared->Latest) {
                QMetaObject::invokeMethod(
                    shared->Receiver,
                    [receiver = shared->Receiver, request, title = std::move(title)] {
                        receiver->Deliver(request, title);
                    },
                    Qt::QueuedConnection);
            }
        });
    if (started) {
        Patience::Await(answer->Done, DefaultPatience);
    }
    std::string title;
    {
        const std::lock_guard lock(shared_->Lock);
        if (!answer->Ready) {
            answer->Late = true;
        }
        title = std::move(answer->Title);
    }
    // Until the title comes, nothing: not the title of the file chosen before.
    show_(answer->Late ? QString() : FromUtf8(title));
}

void TitleReader::Deliver(std::uint64_t request, const std::string& title) {
    {
        const std::lock_guard lock(shared_->Lock);
        if (request != shared_->Latest) {
            return; // another file was chosen while this one was read
        }
    }
    show_(FromUtf8(title));
}
