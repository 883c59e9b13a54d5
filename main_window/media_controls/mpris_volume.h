#pragma once

// The volume bar's value is hundredths of a decibel, 0 at its centre; the
// desktop speaks of a linear gain where 1.0 is that centre.
double GainOfBarValue(int value);
// The nearest bar value to the gain, held to the bar's ends. A gain of zero
// or below, silence to the desktop, is the bar's left end.
int BarValueOfGain(double gain);
