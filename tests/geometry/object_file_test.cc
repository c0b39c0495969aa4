/*
 * Builds small quad, triangle and mesh objects in memory and checks how they are written, read
 * back, walked, copied, joined, printed and refused. An object is a run of 32-bit words with nine
 * floats a vertex; a mesh puts the number of its vertex words in front and a command stream
 * behind. The fixtures give vertex k positions derived from k, so a test can tell from the x of a
 * corner which vertex it was handed. Files for the reader are put together word by word,
 * independently of the writer, and error texts are compared through captured stderr.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/outside_tools.h"
#include "geometry/object_file.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Object data is stored as words, so the float's bit pattern is copied unchanged; a cast would
// convert 1.0f to the integer 1.
uint32_t bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Vertex k of an object: normal (k, 0, 1), texture (0.5, k, 0), position (k, 2k, -k).
void fill_vertices(sgiobj* o, int first_word, int vertices) {
  // Nine words a vertex, starting at first_word: 0 for quads and triangles, 1 for a mesh, whose
  // word 0 holds the count of vertex words.
  for (int k = 0; k < vertices; ++k) {
    const float v[9] = {float(k), 0, 1, 0.5f, float(k), 0, float(k), float(2 * k), float(-k)};
    for (int i = 0; i < 9; ++i) o->data[first_word + 9 * k + i] = bits(v[i]);
  }
}

// A mesh of 5 vertices: a strip 0 1 2 3, a swap with 4, then the end.
sgiobj* make_mesh() {
  // Commands 1 and 2 are each followed by a count and that many references; 4 ends the stream and
  // stands alone. References are byte offsets into the vertex words, 9 * 4 = 36 a vertex, so 144
  // means vertex 4.
  const std::vector<uint32_t> commands = {1, 4, 0, 36, 72, 108, 2, 1, 144, 4};
  // One count word, 45 vertex words and 10 command words make 56, the size that the script reports
  // for the mesh.
  sgiobj* o = newtmeshobj(1 + 45 + int(commands.size()));
  o->data[0] = 45;
  fill_vertices(o, 1, 5);
  for (size_t i = 0; i < commands.size(); ++i) o->data[46 + i] = commands[i];
  return o;
}

// A file that can't be opened gives an empty string, which then fails the comparison in the
// caller.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Object files are big-endian whatever the host is: 21540 (0x5424) becomes the bytes 00 00 54 24.
std::vector<uint8_t> be(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(w >> s));
  return out;
}

// Count is in words, hence the factor 4. Comparing bytes makes the floats match bit for bit; the
// links and the second array are left out.
bool same_object(const sgiobj* a, const sgiobj* b) {
  return a->type == b->type && a->count == b->count && std::memcmp(a->data, b->data, size_t(a->count) * 4) == 0;
}

// The three objects are chained through next and go into one file, which has to come back in the
// same order. The script's reading then guards against a writer and reader that merely agree with
// each other.
TEST(ObjectFile, RoundTripOfEveryKindAndTheIndependentReader) {
  testtools::ScratchDir dir;
  sgiobj* quads = newquadobj(2);
  fill_vertices(quads, 0, 8);
  sgiobj* tris = newtriobj(1);
  fill_vertices(tris, 0, 3);
  sgiobj* mesh = make_mesh();
  quads->next = tris;
  tris->next = mesh;
  const std::string path = dir / "three.obj";
  ASSERT_EQ(writesgiobj(path.c_str(), quads), 0);

  sgiobj* back = readsgiobj(path.c_str());
  ASSERT_NE(back, nullptr);
  int n = 0;
  for (const sgiobj *a = quads, *b = back; a; a = a->next, b = b->next, ++n) {
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(same_object(a, b)) << n;
  }
  EXPECT_EQ(n, 3);

  // Read by a script written from the byte layout alone.
  const std::string python = testtools::FindTool("python3");
  ASSERT_FALSE(python.empty());
  const std::string summary = dir / "summary.txt";
  ASSERT_EQ(testtools::RunTool({python, std::string(ORVANE_SOURCE_DIR) + "/tests/geometry/data/read_object_file.py",
                                path},
                               summary),
            0);
  // Each line gives type, word count and contents: two quads have 8 * 9 = 72 words, one triangle
  // 27. The mesh line shows references as vertex numbers, so 2:4 is the swap command with vertex
  // 4.
  EXPECT_EQ(slurp(summary),
            "1 72 0,0,0 1,2,-1 2,4,-2 3,6,-3 4,8,-4 5,10,-5 6,12,-6 7,14,-7\n"
            "2 27 0,0,0 1,2,-1 2,4,-2\n"
            "3 56 v5 1:0,1,2,3 2:4 4\n");
  // Frees a whole chain, so the one call on quads also covers tris and mesh, which were linked
  // behind it.
  freesgiobjs(back);
  freesgiobjs(quads);
}

TEST(ObjectFile, TrianglesCountsCopiesAndJoins) {
  sgiobj* quads = newquadobj(2);
  fill_vertices(quads, 0, 8);
  sgiobj* tris = newtriobj(3);
  fill_vertices(tris, 0, 9);
  sgiobj* mesh = make_mesh();
  EXPECT_EQ(objpolys(quads), 4);
  EXPECT_EQ(objpolys(tris), 3);
  EXPECT_EQ(objpolys(mesh), 3);  // 0 1 2, 1 2 3, then 4 after the swap

  // A quad p0 p1 p2 p3 is (p0, p1, p3) and (p2, p3, p1): positions x = k.
  static std::vector<std::vector<int>> seen;
  // The lambdas capture nothing and reach seen only because it is static. It therefore keeps its
  // contents from walk to walk and has to be cleared before each one.
  seen.clear();
  ASSERT_EQ(applytotris(quads, [](const float a[9], const float b[9], const float c[9]) {
              seen.push_back({int(a[6]), int(b[6]), int(c[6])});
            }),
            0);
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 1, 3}, {2, 3, 1}, {4, 5, 7}, {6, 7, 5}}));
  seen.clear();
  ASSERT_EQ(applytomeshtris(mesh, [](const float a[9], const float b[9], const float c[9]) {
              std::vector<int> t = {int(a[6]), int(b[6]), int(c[6])};
              // A swap can change the order of the corners, so only the set of vertices in a
              // triangle is compared.
              std::sort(t.begin(), t.end());
              seen.push_back(t);
            }),
            0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(seen[1], (std::vector<int>{1, 2, 3}));

  // Vertex edits are written back, on mesh vertices too.
  ASSERT_EQ(applytoverts(mesh, [](float v[9]) { v[8] = 42; }), 0);
  float z;
  // Word 1 + 36 + 8 = 45 is the z of vertex 4, the last word before the commands; it was -4 before
  // the edit.
  std::memcpy(&z, &mesh->data[1 + 9 * 4 + 8], 4);
  EXPECT_EQ(z, 42);

  sgiobj* clone = clonesgiobj(tris);
  clone->data[0] = 7;
  EXPECT_NE(clone->data[0], tris->data[0]);
  // The first clone was taken without a second array, so a second one is needed to show that data2
  // is copied too and not shared.
  tris->count2 = 2;
  tris->data2 = static_cast<uint32_t*>(std::calloc(2, 4));
  tris->data2[1] = 9;
  sgiobj* clone2 = clonesgiobj(tris);
  ASSERT_EQ(clone2->count2, 2);
  EXPECT_EQ(clone2->data2[1], 9u);
  EXPECT_NE(clone2->data2, tris->data2);

  sgiobj* joined = catsgiobj(tris, clone);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(objpolys(joined), 6);
  // The three triangles of tris fill words 0 to 80, so word 81 is the first word of clone, set to
  // 7 above.
  EXPECT_EQ(joined->data[27 * 3], 7u);

  const struct {
    const sgiobj *a, *b;
    const char* message;
  } refused[] = {
      {quads, tris, "catsgiobj: both objects must have the same type\n"},
      {mesh, mesh, "catsgiobj: tmesh not implemented\n"},
  };
  for (const auto& r : refused) {
    CaptureStderr();
    EXPECT_EQ(catsgiobj(r.a, r.b), nullptr);
    EXPECT_EQ(GetCapturedStderr(), r.message);
  }
  CaptureStderr();
  // The type is refused before any triangle is visited, so the null callback is never called.
  EXPECT_EQ(applytomeshtris(quads, nullptr), -1);
  EXPECT_EQ(GetCapturedStderr(), "applytomeshtris: object type is not a tmesh\n");
  sgiobj* odd = newtriobj(1);
  odd->type = 9;
  CaptureStderr();
  EXPECT_EQ(applytotris(odd, nullptr), -1);
  EXPECT_EQ(applytoverts(odd, [](float*) {}), -1);
  EXPECT_EQ(GetCapturedStderr(), "applytotris: bad object type 9\napplytoverts: bad object type 9\n");
  for (sgiobj* o : {quads, tris, mesh, clone, clone2, joined, odd}) freesgiobj(o);
}

TEST(ObjectFile, PrintTexts) {
  sgiobj* tri = newtriobj(1);
  fill_vertices(tri, 0, 3);
  CaptureStdout();
  printsgiobj(tri);
  std::string out = GetCapturedStdout();
  const std::string head = out.substr(0, out.find('\n') + 1);
  // The rest of this first line is not compared, and the exact checks start after it. A result of
  // 0 from rfind means that the text begins with the pattern.
  EXPECT_EQ(head.rfind("printsgiobj: obj = ", 0), 0u);
  const std::string first =
      "TRI:\npos: 0.000000 0.000000 0.000000\nnorm: 0.000000 0.000000 1.000000\nuvs: 0.500000 0.000000 "
      "0.000000\n\npos: 1.000000 2.000000 -1.000000\n";
  EXPECT_EQ(out.substr(head.size(), first.size()), first);
  sgiobj* mesh = make_mesh();
  CaptureStdout();
  printsgiobj(mesh);
  out = GetCapturedStdout();
  out = out.substr(out.find('\n') + 1);
  EXPECT_EQ(out.rfind("vertlongs is 45\nTMESH:\nbgntmesh\npos: 0.000000", 0), 0u) << out;
  EXPECT_NE(out.find("swaptmesh\npos: 4.000000 8.000000 -4.000000\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 9), "endtmesh\n");
  freesgiobj(tri);
  freesgiobj(mesh);
}

TEST(ObjectFile, SpinFileBecomesQuads) {
  testtools::ScratchDir dir;
  // 5 vertices: one quad and a vertex left over.
  std::vector<uint32_t> words = {21539, 5, 0};
  for (int v = 0; v < 5; ++v)
    for (float x : {0.0f, 0.0f, 1.0f, float(v), float(v) + 0.5f, -1.0f}) words.push_back(bits(x));
  // A spin vertex has six floats, normal then position, after three header words; the last of
  // those must be 0 here, since the refusal cases show that 1 is rejected.
  testtools::WriteBytes(dir / "spin", be(words));
  sgiobj* o = readsgiobj((dir / "spin").c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type, sgiobj_quads);
  ASSERT_EQ(o->count, 36);
  float v[9];
  std::memcpy(v, o->data + 27, sizeof v);  // the fourth vertex
  // Word 27 is 3 * 9, the start of vertex 3. The spin file has no texture coordinates, so the
  // position (3, 3.5, -1) appears in the texture slots as well.
  EXPECT_EQ(std::vector<float>(v, v + 9), (std::vector<float>{0, 0, 1, 3, 3.5f, -1, 3, 3.5f, -1}));
  freesgiobjs(o);
}

TEST(ObjectFile, HostileFilesAreRefused) {
  testtools::ScratchDir dir;
  const uint32_t one = bits(1.0f);
  auto vertex_words = [&](int vertices) { return std::vector<uint32_t>(size_t(9 * vertices), one); };
  // Wraps commands into an otherwise valid file with three vertices. The word count in the header
  // follows the real body, so only the commands or vertlongs can be at fault.
  auto mesh_file = [&](std::vector<uint32_t> commands, uint32_t vertlongs = 27) {
    std::vector<uint32_t> body = {vertlongs};
    for (uint32_t w : vertex_words(3)) body.push_back(w);
    body.insert(body.end(), commands.begin(), commands.end());
    std::vector<uint32_t> f = {21540, 3, uint32_t(body.size())};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(4);
    return f;
  };
  // Each case breaks one rule. With three vertices the valid references are 0, 36 and 72, so 108
  // is just past the end and 40 falls inside a vertex. The counts 0x7fffffff and 0xffffffff probe
  // size arithmetic and sign.
  const struct {
    const char* name;
    std::vector<uint32_t> words;
    int cut;  // bytes dropped from the end
    const char* message;
  } cases[] = {
      {"empty", {}, 0, "readsgiobj: truncated object file\n"},
      {"bad magic", {1234, 4}, 0, "readsgiobj: bad magic 1234 in object file\n"},
      {"bad type", {21540, 7, 0, 4}, 0, "readsgiobj: bad obj type 7\n"},
      {"no end marker", {21540, 2, 0}, 0, "readsgiobj: truncated object file\n"},
      {"cut inside the data", {21540, 2, 27, 0, 0, 0, 4}, 0, "readsgiobj: object of 27 words does not fit the file\n"},
      {"huge count", {21540, 1, 0x7fffffff, 4}, 0, "readsgiobj: object of 2147483647 words does not fit the file\n"},
      {"negative count", {21540, 1, 0xffffffff, 4}, 0, "readsgiobj: object of -1 words does not fit the file\n"},
      {"last word cut", {21540, 2, 0, 4}, 2, "readsgiobj: truncated object file\n"},
      {"reference outside", mesh_file({1, 3, 0, 36, 108, 4}), 0, "readsgiobj: tmesh reference 108 outside the vertices\n"},
      {"reference off a vertex", mesh_file({1, 3, 0, 36, 40, 4}), 0,
       "readsgiobj: tmesh reference 40 outside the vertices\n"},
      {"count past the stream", mesh_file({1, 99, 0, 4}), 0,
       "readsgiobj: tmesh command count 99 does not fit the object\n"},
      {"unknown command", mesh_file({7, 0, 4}), 0, "drawsgiobj: bad tmesh op 7\n"},
      {"no end command", mesh_file({1, 1, 0}), 0, "readsgiobj: tmesh without end command\n"},
      {"vertex words past the object", mesh_file({4}, 900), 0, "readsgiobj: bad tmesh vertex count 900\n"},
      {"spin flag", {21539, 4, 1}, 0, "readsgiobj: can't read nonormal spin objects\n"},
      {"spin negative count", {21539, 0xfffffff0, 0}, 0, "readsgiobj: bad spin vertex count -16\n"},
      {"spin count past the file", {21539, 1000, 0, 1, 2}, 0, "readsgiobj: bad spin vertex count 1000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = be(c.words);
    // Dropping bytes and not words allows a file to end in the middle of a word.
    bytes.resize(bytes.size() - size_t(c.cut));
    testtools::WriteBytes(dir / "hostile", bytes);
    CaptureStderr();
    EXPECT_EQ(readsgiobj((dir / "hostile").c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), c.message);
  }
  CaptureStderr();
  EXPECT_EQ(readsgiobj((dir / "missing").c_str()), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "readsgiobj: can't open input file " + (dir / "missing") + "\n");
}

TEST(ObjectFile, WriteFailuresAreReported) {
  sgiobj* tris = newtriobj(200);
  CaptureStderr();
  EXPECT_NE(writesgiobj("/nonexistent/dir/out.obj", tris), 0);
  EXPECT_EQ(GetCapturedStderr(), "writesgiobj: can't open input file /nonexistent/dir/out.obj\n");
  CaptureStderr();
  // Opening /dev/full succeeds but writing to it fails for lack of space, which reaches the error
  // path after the open. Only the prefix is compared, because the rest of the text is left free.
  EXPECT_NE(writesgiobj("/dev/full", tris), 0);
  EXPECT_NE(GetCapturedStderr().find("writesgiobj: "), std::string::npos);
  freesgiobj(tris);
  EXPECT_EQ(newquadobj(-1), nullptr);
  EXPECT_EQ(newtmeshobj(-5), nullptr);
}

}  // namespace
}  // namespace orvane
