#pragma once

#include "patience/workers.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Reads the title of the file last chosen on a thread of its own (at most one
// per file: Patience::Workers), so that a file on a hung network mount never
// freezes the window. A read that answers
// within a short patience (any local file does) is shown before Read returns,
// so a click and the events after it keep their order; a slower one is shown
// when it arrives, unless another file was chosen since: the title shown is
// always that of the last file chosen, or nothing while it is being read.
class TitleReader : public QObject {
    Q_OBJECT
public:
    // The title of the file at path, as UTF-8; runs off the event thread.
    using ReadTitle = std::function<std::string(const std::string& path)>;
    using Show = std::function<void(const QString& title)>;

    static constexpr std::chrono::milliseconds DefaultPatience{200};

    TitleReader(Show show, QObject* parent);
    ~TitleReader() override;
    TitleReader(const TitleReader&) = delete;
    TitleReader& operator=(const TitleReader&) = delete;

    void Read(const std::string& path);

    // Tests put a reader of their own here, one that can be made slow.
    void SetReader(ReadTitle read) { read_ = std::move(read); }

private:
    struct Shared;
    struct Answer;

    void Deliver(std::uint64_t request, const std::string& title);

    Show show_;
    ReadTitle read_;
    std::shared_ptr<Shared> shared_;
    Patience::Workers workers_{2};
};
