// The two figures of the visibility model: an observer with a sight value looks
// for an opponent whose camouflage is given in percent. Pure functions: they
// read nothing but their arguments and write nothing.
#pragma once

#include <cstdint>

// The model's constants, each of them here alone: a balance change edits this
// block (and the examples below). No fast path rests on them: the menu loop
// checks each result it formats quickly.
//
// The distance from which an opponent hidden wholly (camouflage 100) is
// seen, whatever the sight.
inline constexpr std::int32_t distance_sight_floor = 50;
// What the camouflage is a share of: it is given in percent.
inline constexpr double camouflage_divisor = 100.0;
// The sight below which a bush gives no camouflage, and what it gives for
// each point of sight above it.
inline constexpr std::int32_t bush_sight_floor = 50;
inline constexpr double bush_factor = 0.5;

// Returns the distance at which an observer with `sight` detects an opponent
// with `camouflage` percent: sight - (camouflage / 100.0) * (sight - 50), each
// step rounded to binary64 in that order. Any sight and camouflage are taken.
//   detection_distance(400, 30)  == 295.0
//   detection_distance(300, 100) == 50.0
//   detection_distance(59, 93)   == 50.629999999999995  (the double below 50.63)
//   detection_distance(400, 150) == -125.0
double detection_distance(std::int32_t sight, std::int32_t camouflage);

// Returns the camouflage that one bush gives against an observer with
// `sight`: (sight - 50) * 0.5, one rounding of the exact product (exact for
// every sight, a whole number of halves).
//   camouflage_per_bush(400) == 175.0
//   camouflage_per_bush(51)  == 0.5
//   camouflage_per_bush(40)  == -5.0
double camouflage_per_bush(std::int32_t sight);
