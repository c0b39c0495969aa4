#pragma once
// The path sweep: a profile (the template: offset across the path, height)
// is carried along a path in the x-y plane and joined into triangles; the
// path's closed outlines make the flat caps.
//
//   1. tempbegin, tempsegment..., tempclose (per chain); the same for the path;
//   2. follow() for the swept walls, getfaces() for the caps;
//   3. freesgiobj both results.
#include "geometry/object_file.h"

namespace orvane {

// Segments each of template and path may hold.
constexpr int sweep_segment_cap = 999;

void tempbegin();
void pathbegin();
// A segment from p0 to p1; a null tangent is p1 - p0. 0, or -1 with
// "tempsegment: too many template segments\n" (the segment is not added).
int tempsegment(const float p0[2], const float t0[2], const float p1[2], const float t1[2]);
int pathsegment(const float p0[2], const float t0[2], const float p1[2], const float t1[2]);
// Closes the chain appended since the last close: a loop when it ends where
// it began, else open at both ends.
void tempclose();
void pathclose();
void pathnoise(float amount);

// 2 x template segments x path segments triangles, or null with its message
// for an empty template or path or a tangent or chord shorter than 1e-5.
sgiobj* follow();
// The caps, or null when none is made.
sgiobj* getfaces();
// A cap vertex: normal (0, 0, the current face direction), texture and
// position the point.
void init_cap_vertex(float vertex[9], const float point[3]);

}  // namespace orvane
