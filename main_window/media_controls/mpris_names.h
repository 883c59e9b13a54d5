#pragma once

// Where the window is found on the session bus, by the desktop and by a second start of the
// program that hands it a file.
inline constexpr const char* MprisObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* MprisBusName = "org.mpris.MediaPlayer2.kestrova";
inline constexpr const char* MprisRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* MprisPlayerInterface = "org.mpris.MediaPlayer2.Player";
