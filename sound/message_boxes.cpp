/*
 * Writes each message as one line on standard error, prefixed with the program's name.
 */
#include "message_boxes.h"

#include <iostream>

void StandardErrorMessages::ShowMessage(MessageIcon, const std::string& caption,
                                        const std::string& text, const std::string& details) {
    std::cerr << program_ << ": " << caption << ": " << text
              << (details.empty() ? "" : " (" + details + ")") << "\n";
}
