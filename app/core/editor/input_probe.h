// InputProbe: what one key press cost in the text input client, for the timing logs: when the
// first client call came and the last one left (seconds of a monotonic clock, 0 for none) and how
// often each query was asked. The key handler zeroes it before each event. Plain value.
#pragma once

struct InputProbe {
  double firstClientEntry = 0;
  double lastClientExit = 0;
  int selectedRangeCalls = 0;
  int markedStateCalls = 0;
  int validAttrsCalls = 0;
  int firstRectCalls = 0;
  int attributedSubstringCalls = 0;
  int characterIndexCalls = 0;
};

// Seconds of a monotonic clock, from 1 on, so that 0 can mean "not yet".
double inputProbeNow();
