#pragma once
// Turns wheel angle deltas into whole steps. One notch (120) is linesPerNotch
// steps; smaller deltas, as touchpads and fine wheels send, add up until they
// make a step. A turn of direction drops what was left over.
#include <cstdint>

class CWheelSteps
{
public:
    // Steps for a delta: positive away from the user (towards the start).
    int take(int angleDelta, int linesPerNotch);
    void reset() { m_nRemainder = 0; }

private:
    std::int64_t m_nRemainder = 0; // in units of delta x lines; |remainder| < 120
};
