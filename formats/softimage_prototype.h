#pragma once
// Softimage model prototype tables: per entity kind, the token list that says
// which fields a model file holds and in which order, for model file
// versions 0, 1 and 2; written and read as a "PROT" chunk. Also the ASCII
// file header and the binary and quoted string routines of the same family.
#include <cstdint>
#include <cstdio>

namespace orvane {

// Module settings.
extern int VERSION;  // model file version the initialisers build: 0, 1 or 2
extern int NORMAL;   // nonzero: mesh vertex lists carry normals
extern int option;   // 1: the prototype reader reports unknown chunk ids

// The lists of a prototype, in record order.
enum PrototypeList : int {
  kProtoModel, kProtoFace, kProtoPatch, kProtoMesh, kProtoMeshA, kProtoMeshB, kProtoMeshC, kProtoMeshD,
  kProtoSpline, kProtoSpline2, kProtoList16, kProtoList17, kProtoMaterial, kProtoTexture3D, kProtoTexture,
  kProtoPhysical, kProtoJoint, kProtoEnvelopeData, kProtoEnvelopeVertex, kProtoListCount
};

struct Prototype {
  int16_t counts[kProtoListCount];   // tokens in each list, its final 0 included
  int16_t* lists[kProtoListCount];   // owned, null when absent
};

// The chunk id of each list, and the order the chunk holds them in.
extern const int16_t kPrototypeChunkIds[kProtoListCount];
extern const int16_t kPrototypeChunkOrder[kProtoListCount];

Prototype* prototypeAllocate();
void prototypeDispose(Prototype** prototype);

// Each: 1, or 0 after a failed allocation (the prototype is then disposed).
// A nonzero allocate flag makes a new record first.
int prototypeInitModel(Prototype** prototype, int allocate);
int prototypeInitFace(Prototype** prototype, int allocate);
int prototypeInitSpline(Prototype** prototype, int allocate);
int prototypeInitMesh(Prototype** prototype, int allocate);
int prototypeInitPatch(Prototype** prototype, int allocate);
int prototypeInitMaterial(Prototype** prototype, int allocate);
int prototypeInitTexture(Prototype** prototype, int allocate);
int prototypeInitTexture3D(Prototype** prototype, int allocate);
int prototypeInitPhysical(Prototype** prototype, int allocate);
int prototypeInitJoint(Prototype** prototype, int allocate);
int prototypeInitEnvelopeData(Prototype** prototype, int allocate);
int prototypeInitEnvelopeVertex(Prototype** prototype, int allocate);

// Writes the "PROT" chunk: 1, or 0 when a write fails.
int prototypeWrite(std::FILE* stream, const Prototype* prototype);
// Reads the chunk after its "PROT" identifier: a new prototype, or null when
// the stream ends first, a count is negative or memory runs out.
Prototype* prototypeRead(std::FILE* stream);

// "<name>: Softimage 4D Creative Environment v2.50\n\n": 1, or 0 when a write fails.
int headerWriteAscii(std::FILE* stream, const char* name);
// The first 4 bytes as a big-endian value; the rest of the line (at most 79
// characters) is read past and *out set to 0.
int32_t headerReadAscii(std::FILE* stream, int32_t* out);

// The characters and a 0 byte (a lone 0 byte for null): 1, or 0 for null or
// a failed write.
int stringWriteBinary(std::FILE* stream, const char* string);
// New copies (free with std::free), of any length: up to a 0 byte or the end
// of the file; between the next two double quotes, null when the file ends
// before the first.
char* stringReadBinary(std::FILE* stream);
char* stringReadAscii(std::FILE* stream);

}  // namespace orvane
