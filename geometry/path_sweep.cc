/*
 * Sweeps a two-dimensional profile along a path and returns the walls and the flat caps as
 * triangle objects. Callers append segments to two file-level chains, closing each run before the
 * next; follow() then pairs every path segment with every template segment, and getfaces()
 * triangulates the closed path outlines. Neither clears the chains, so both can run on one setup,
 * and the begin calls are what empties them. getfaces() passes the facing of the current cap to
 * init_cap_vertex() through a file-level variable.
 */
#include "geometry/path_sweep.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "geometry/tmesh.h"
#include "geometry/triangulator.h"
#include "geometry/vector_routines.h"

namespace orvane {

namespace {

struct segment {
  float p0[2], t0[2], p1[2], t1[2];
  float n0[2], n1[2], nc[2];  // unit normals of the tangents and the chord
  int prev = -1, next = -1;   // -1: an open end
};

struct chain {
  std::vector<segment> segments;
  int chain_start = 0;  // first segment since the last close
};

chain temp, path;
float noise = 0;
float face_direction = 1;

// Segments are joined by the order they arrive in; the end and start points are not compared. A
// null tangent becomes the chord at its full length, because prepare() works out the unit normals
// later.
int append(chain& c, const float p0[2], const float t0[2], const float p1[2], const float t1[2],
           const char* full) {
  if (int(c.segments.size()) >= sweep_segment_cap) {
    std::fputs(full, stderr);
    return -1;
  }
  segment s;
  const float chord[2] = {p1[0] - p0[0], p1[1] - p0[1]};
  for (int k = 0; k < 2; ++k) {
    s.p0[k] = p0[k];
    s.p1[k] = p1[k];
    s.t0[k] = t0 ? t0[k] : chord[k];
    s.t1[k] = t1 ? t1[k] : chord[k];
  }
  const int i = int(c.segments.size());
  // After a close at four segments chain_start is 4, so segment 4 keeps prev = -1 and segment 5 is
  // the first to link back.
  if (i > c.chain_start) {
    s.prev = i - 1;
    c.segments[i - 1].next = i;
  }
  c.segments.push_back(s);
  return 0;
}

void close(chain& c) {
  const int n = int(c.segments.size());
  if (n > c.chain_start) {
    segment& first = c.segments[c.chain_start];
    segment& last = c.segments[n - 1];
    // The comparison is exact, so a loop has to end on the very same coordinates it began with.
    if (last.p1[0] == first.p0[0] && last.p1[1] == first.p0[1]) {
      last.next = c.chain_start;
      first.prev = n - 1;
    } else {
      last.next = first.prev = -1;
    }
  }
  c.chain_start = n;
}

// The vector turned by -90 degrees, normalised; false when too short.
bool turned_normal(const float v[2], float out[2]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (length < 1e-5f) return false;
  // Travel along +y, say (0, 2), gives (1, 0), the right-hand side of the path.
  out[0] = v[1] / length;
  out[1] = -v[0] / length;
  return true;
}

bool prepare(chain& c) {
  for (size_t i = 0; i < c.segments.size(); ++i) {
    segment& s = c.segments[i];
    const float chord[2] = {s.p1[0] - s.p0[0], s.p1[1] - s.p0[1]};
    if (!turned_normal(s.t0, s.n0)) return std::fputs("follow: bad poop 1\n", stderr), false;
    if (!turned_normal(s.t1, s.n1)) return std::fputs("follow: bad poop 2\n", stderr), false;
    if (!turned_normal(chord, s.nc))
      return std::fprintf(stderr, "follow: bad poop %d %f %f 3\n", int(i), chord[0], chord[1]), false;
  }
  return true;
}

// The joint's miter: a + b scaled so that its projection on either is 1.
void miter(const float a[2], const float b[2], float out[2]) {
  // For a right-angle joint of (1, 0) and (0, 1) d is 1 and the result (1, 1), which keeps the
  // offset at full width on both sides; equal normals give d = 2 and the normal itself.
  const float d = 1 + a[0] * b[0] + a[1] * b[1];
  if (d < 1e-6f) {  // a reversal has no miter
    out[0] = a[0], out[1] = a[1];
    return;
  }
  out[0] = (a[0] + b[0]) / d;
  out[1] = (a[1] + b[1]) / d;
}

void put_vertex(uint32_t* words, const float p[3], const float n[3]) {
  float v[9] = {n[0], n[1], n[2], p[0], p[1], p[2], p[0], p[1], p[2]};
  std::memcpy(words, v, sizeof v);
}

void flat_normal(const float a[3], const float b[3], const float c[3], float n[3]) {
  float pa[4] = {a[0], a[1], a[2], 0}, pb[4] = {b[0], b[1], b[2], 0}, pc[4] = {c[0], c[1], c[2], 0}, out[4];
  trinormal(pa, pb, pc, out, 0);
  n[0] = out[0], n[1] = out[1], n[2] = out[2];
}

void put_triangle(uint32_t* words, const float a[3], const float b[3], const float c[3]) {
  float n[3];
  flat_normal(a, b, c, n);
  put_vertex(words, a, n);
  put_vertex(words + 9, b, n);
  put_vertex(words + 18, c, n);
}

}  // namespace

void tempbegin() { temp = {}; }
void pathbegin() { path = {}; }
int tempsegment(const float p0[2], const float t0[2], const float p1[2], const float t1[2]) {
  return append(temp, p0, t0, p1, t1, "tempsegment: too many template segments\n");
}
int pathsegment(const float p0[2], const float t0[2], const float p1[2], const float t1[2]) {
  return append(path, p0, t0, p1, t1, "pathsegment: too many path segments\n");
}
void tempclose() { close(temp); }
void pathclose() { close(path); }
// Survives pathbegin() and affects only getfaces(); follow() uses the exact points.
void pathnoise(float amount) { noise = amount; }

sgiobj* follow() {
  if (temp.segments.empty() || path.segments.empty()) {
    std::fprintf(stderr, "follow: template or path has no segemets\n");
    return nullptr;
  }
  if (!prepare(temp) || !prepare(path)) return nullptr;
  const int triangles = int(2 * temp.segments.size() * path.segments.size());
  sgiobj* o = newtriobj(triangles);
  if (!o) return nullptr;
  uint32_t* out = o->data;
  for (const segment& s : path.segments) {
    // Stations at the segment's start (A) and end (B).
    float ma[2], mb[2];
    // Both segments at a joint pass the same two normals in the same order, so where their points
    // coincide the stations match exactly and leave no gap. An open end uses its own normal.
    if (s.prev >= 0) miter(path.segments[s.prev].n1, s.n0, ma);
    else ma[0] = s.n0[0], ma[1] = s.n0[1];
    if (s.next >= 0) miter(s.n1, path.segments[s.next].n0, mb);
    else mb[0] = s.n1[0], mb[1] = s.n1[1];
    // The profile's first value moves along the miter, its second becomes z: p (10, 0), m (1, 1)
    // and q (2, 5) give (12, 2, 5).
    auto place = [](const float p[2], const float m[2], const float q[2], float out3[3]) {
      out3[0] = p[0] + q[0] * m[0];
      out3[1] = p[1] + q[0] * m[1];
      out3[2] = q[1];
    };
    for (const segment& t : temp.segments) {
      float a0[3], a1[3], b0[3], b1[3];
      place(s.p0, ma, t.p0, a0);
      place(s.p0, ma, t.p1, a1);
      place(s.p1, mb, t.p0, b0);
      place(s.p1, mb, t.p1, b1);
      // Wound so that the path's right-hand side faces out.
      put_triangle(out, a0, b0, b1);
      put_triangle(out + 27, a0, b1, a1);
      out += 54;
    }
  }
  return o;
}

void init_cap_vertex(float vertex[9], const float point[3]) {
  const float v[9] = {0, 0, face_direction, point[0], point[1], point[2], point[0], point[1], point[2]};
  std::memcpy(vertex, v, sizeof v);
}

sgiobj* getfaces() {
  // The outline points, one closed chain of path segments a loop.
  std::vector<std::vector<int>> loops;
  std::vector<bool> seen(path.segments.size(), false);
  for (size_t i = 0; i < path.segments.size(); ++i) {
    if (seen[i]) continue;
    std::vector<int> loop;
    int k = int(i);
    while (k >= 0 && !seen[k]) {
      seen[k] = true;
      loop.push_back(k);
      k = path.segments[k].next;
    }
    if (k == int(i) && loop.size() >= 3) loops.push_back(loop);
  }
  std::vector<float> points;  // x, y per path segment start
  struct face {
    float height, direction;
  };
  std::vector<face> wanted;
  for (const segment& t : temp.segments) {
    // A template end at offset 0 lies on the path itself and asks for a cap at its height, facing
    // down when it is the segment's start, else up.
    if (t.p0[0] == 0) wanted.push_back({t.p0[1], -1});
    else if (t.p1[0] == 0) wanted.push_back({t.p1[1], 1});
  }
  if (loops.empty() || wanted.empty()) return nullptr;
  // Every path segment gets a point, looped or not, so a segment number is also the index of its
  // point and can be the vertex id given to the triangulator. The noise is applied once, so all
  // caps share one outline.
  for (const segment& s : path.segments) {
    float x = s.p0[0], y = s.p0[1];
    if (noise > 0) x += (frand() - 0.5f) * noise, y += (frand() - 0.5f) * noise;
    points.push_back(x);
    points.push_back(y);
  }
  set_tmesh_function(nullptr);
  set_triangulate_function(append_triangle);
  reset_tmesh_collection();
  mesh_reset_failure();
  bool ok = in_bgnpoly(0) == 0;
  for (const std::vector<int>& loop : loops) {
    if (!ok) break;
    ok = in_bgnloop(4) == 0;
    for (int k : loop)
      if (ok && !in_vertex(points[2 * k], points[2 * k + 1], k)) ok = false;
    ok = ok && in_endloop() == 0;
  }
  if (ok) ok = in_endpoly() == 0;
  else abandon_triangulation();
  const std::vector<int16_t> indices = collected_triangles();
  reset_tmesh_collection();
  clear_triangulate_storage();
  if (!ok || mesh_failed() || indices.empty()) {
    mesh_reset_failure();
    return nullptr;
  }
  const int per_face = int(indices.size() / 3);
  sgiobj* o = newtriobj(per_face * int(wanted.size()));
  if (!o) return nullptr;
  int made = 0;
  for (const face& f : wanted) {
    face_direction = f.direction;
    for (int t = 0; t < per_face; ++t) {
      const int16_t* tri = &indices[3 * t];
      float p[3][3];
      for (int k = 0; k < 3; ++k) p[k][0] = points[2 * tri[k]], p[k][1] = points[2 * tri[k] + 1], p[k][2] = f.height;
      // Wind each triangle to face its direction.
      const float area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
      // Swaps the last two corners when the signed area disagrees with the facing: a
      // counter-clockwise triangle, area above 0, is taken as 0, 2, 1 for a cap facing down.
      const int order[3] = {0, (area > 0) == (f.direction > 0) ? 1 : 2, (area > 0) == (f.direction > 0) ? 2 : 1};
      for (int k = 0; k < 3; ++k) {
        float v[9];
        init_cap_vertex(v, p[order[k]]);
        std::memcpy(o->data + 27 * made + 9 * k, v, sizeof v);
      }
      ++made;
    }
  }
  // A polygon of V corners and H holes has V + 2H - 2 triangles.
  int corners = 0;
  for (const std::vector<int>& loop : loops) corners += int(loop.size());
  // One loop counts as the outline and the others as holes: a square with a square hole has 8
  // corners and gives 8 + 2 - 2 = 8. A mismatch is reported, yet the object is still returned.
  const int expected = corners + 2 * (int(loops.size()) - 1) - 2;
  if (per_face != expected) std::fprintf(stderr, "get face bad poop %d %d\n", per_face, expected);
  return o;
}

}  // namespace orvane
