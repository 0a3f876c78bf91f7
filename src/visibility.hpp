// The two figures of the visibility model: an observer with a sight value looks
// for an opponent whose camouflage is given in percent. Pure functions: they
// read nothing but their arguments and write nothing.
#pragma once

#include <cstdint>

// Returns the distance at which an observer with `sight` detects an opponent
// with `camouflage` percent: sight - (camouflage / 100.0) * (sight - 50), each
// step rounded to binary64 in that order. Any sight and camouflage are taken.
//   detection_distance(400, 30)  == 295.0
//   detection_distance(300, 100) == 50.0
//   detection_distance(59, 93)   == 50.629999999999995  (the double below 50.63)
//   detection_distance(400, 150) == -125.0
double detection_distance(std::int32_t sight, std::int32_t camouflage);

// Returns the camouflage that one bush gives against an observer with
// `sight`: (sight - 50) * 0.5, exact for every sight.
//   camouflage_per_bush(400) == 175.0
//   camouflage_per_bush(51)  == 0.5
//   camouflage_per_bush(40)  == -5.0
double camouflage_per_bush(std::int32_t sight);
