#pragma once
// The "nice" value scale of a graph's Y axes: limits widened to whole steps
// of 1, 2 or 5 times a power of ten, and the number of major divisions
// between them.
namespace qs::graphs {

// min and max in, the scale's limits out. step = 10^ceil(log10(range / 10));
// the top is the first step at or above max, the bottom the first at or
// below min; fewer than six steps halve the step (dropping a half step at
// either end that holds no data). A range below 0 keeps the limits with one
// division. An empty range (a constant series) is first widened by a tenth
// of the value on either side (by 1 around 0), so the value stands inside
// an axis whose labels tell its size: 40000 gets 36000 to 44000, where the
// unit interval below it (39999 to 40000) drew the series on the top edge.
// Limits that are not finite are left alone with one division.
void NiceScale(double& min, double& max, short& majorDivisions);

}  // namespace qs::graphs
