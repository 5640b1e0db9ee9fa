#pragma once

#include <cstdint>

// Whole seconds since 1601 from the system clock: the time base of request timeouts, attempt
// waits and job deadlines.
int64_t KesNetTimeSeconds();

// Test hook: while on, KesNetTimeSeconds gives the set value instead of the system clock.
void KesNetSetFakeTime(bool bOn, int64_t nSeconds);
