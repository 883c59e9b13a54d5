#pragma once

#include <memory>

class Form1;
class MprisHost;

// Offers the window to the desktop's media keys and player widget on the
// session bus. Without a session bus there is nothing to offer to, and
// nothing is said: the window works as it always has.
class MediaControls {
public:
    explicit MediaControls(Form1& form);
    ~MediaControls();
    MediaControls(const MediaControls&) = delete;
    MediaControls& operator=(const MediaControls&) = delete;

private:
    std::unique_ptr<MprisHost> host_;
};
