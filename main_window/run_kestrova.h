#pragma once

#include "sound/dx7_dsnd_support.h"
#include "sound/message_boxes.h"

// Tells the toolkit and the desktop who the program is, then loads the window, shows it and handles
// events until it unloads. Returns the program's exit status: 1 when the audio could not be set up
// (the window is then never shown), 0 after the user closed it.
int RunKestrova(Dx7DSndSupport& sound, MessageBoxes& messages);
