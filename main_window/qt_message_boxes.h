#pragma once

#include "sound/message_boxes.h"

// The message boxes the user sees: modal, an OK button, the given icon and caption.
class QtMessageBoxes : public MessageBoxes {
public:
    void ShowMessage(MessageIcon icon, const std::string& caption,
                     const std::string& text) override;
};
