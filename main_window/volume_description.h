#pragma once

#include <QString>

class QScrollBar;

// The volume in decibels as a screen reader should speak it, from the bar's hundredths of a
// decibel: "-6.0 dB", "0.0 dB", "+12.5 dB".
QString DecibelText(int hundredths);

// A screen reader speaks a scroll bar's value as a bare position; the bar's description gives
// the volume in decibels instead, and follows every change of the value.
void DescribeVolumeInDecibels(QScrollBar* bar);
