// Orders the loose lines and arcs into one path from the start point.
#pragma once

namespace kopa {

struct Run;

// Joins element after element at the point reached, within a square tolerance window,
// writing each as a motion block (or, under -Z, recording it). When nothing continues the
// path it marks the spot and either reports error 1 and ends, or under -S jumps to the
// first remaining element.
void ChainElements(Run& run);

// True when the point lies strictly inside the square window around the current point.
bool InsideTolerance(float currentX, float currentY, float tolerance, float x, float y);

}  // namespace kopa
