#pragma once

#include "sound/message_boxes.h"

// The message boxes the user sees: modal, an OK button, the given icon and
// caption. Details are behind the box's own button to show them, and go to
// standard error too, where a bug report can quote them.
class QtMessageBoxes : public MessageBoxes {
public:
    using MessageBoxes::ShowMessage;
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text,
                     const std::string& details) override;
};
