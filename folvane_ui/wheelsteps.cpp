/*
 * Accumulates scaled wheel deltas across calls and pays them out as whole steps, carrying the
 * signed rest.
 */
#include "folvane_ui/wheelsteps.h"

namespace {

constexpr int kNotch = 120;

} // namespace

int CWheelSteps::take(int angleDelta, int linesPerNotch)
{
    if (linesPerNotch <= 0 || angleDelta == 0) {
        return 0;
    }
    if ((m_nRemainder < 0) != (angleDelta < 0)) {
        m_nRemainder = 0;
    }
    // A delta of 50 at 3 lines adds 150: one step, 30 left.
    m_nRemainder += std::int64_t{angleDelta} * linesPerNotch;
    const std::int64_t steps = m_nRemainder / kNotch; // toward zero: the rest stays, with its sign
    m_nRemainder -= steps * kNotch;
    return static_cast<int>(steps);
}
