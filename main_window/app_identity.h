#pragma once

// Tells the toolkit and the desktop who the program is: the application name
// "kestrova" (the window class under X11), the display name Kestrova, the
// version, and the desktop entry's name, by which window managers group its
// windows and find its icon under X11 and Wayland. Call it once the
// application object exists and before any window is made.
void SetKestrovaIdentity();
