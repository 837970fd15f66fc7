// Golden screens: the screens of a scenario kept whole in a file beside the
// tests, tests/golden/<name>.screens, instead of their texts retyped as
// assertions. A run that shows other screens fails with the first rows that
// differ, and its screens are written beside the golden file as
// <name>.actual. HERO_UPDATE_GOLDEN=1 rewrites the golden files instead,
// for a text changed on purpose.
#pragma once
#include <string>

#include "tests/support/scenario.h"

namespace scenario {

// Every key wait's screen of the run, in order, then the final screen:
// each glyph, attribute, the cursor and the colours.
void ExpectGoldenScreens(const std::string& name, const Run& run);

// The screens as the golden file holds them.
std::string GoldenText(const Run& run);

}  // namespace scenario
