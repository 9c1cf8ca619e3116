#include "registry/version_places.h"

#include <math.h>

const double VERSION_FRACTION_TOLERANCE = 0.00001;

int CountDecimalPlaces(double version) {
  // The integer part is taken as a 32-bit integer, so the count stops once the scaled number leaves
  // that range (or is no number at all). This also bounds it: going on needs a fraction above the
  // tolerance, hence a scaled number above 0.00001 after the first place, and 15 more places take
  // that past 2^31: never more than 16 places.
  const double INT32_LIMIT = 2147483648.0;
  int count = 0;
  for (;;) {
    version *= 10;
    ++count;
    if (!(fabs(version) < INT32_LIMIT)) return count;
    double fraction = version - static_cast<int>(version);
    if (fraction <= VERSION_FRACTION_TOLERANCE) return count;
  }
}
