/*
 * Presents an RGBA image in a window of the graphics layer by means of two method tables, one for
 * the machine and one for the channel, each a copy of the generic table with some slots replaced.
 * A line or frame stored in the channel goes through the channel table to the machine's Put
 * methods, which copy it to the window; the Get methods copy window pixels back into the channel.
 * Drawing calls go from image to channel to machine. The constructors build the shared tables
 * first, and each drawing call checks for those tables by address before it uses the added slots.
 */
#include "image/window/window_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

IrisMachineMethods machine_table;
IrisChannelMethods channel_table;
bool tables_built = false;
constexpr int kLinesShownTogether = 32;

// Answers null for a null machine, which enter() accepts, so the drawing methods need no null
// check of their own.
IrisMachineData* data_of(Machine* m) { return m ? static_cast<IrisMachineData*>(m->private_data) : nullptr; }

// r + g 256 + b 65536 + a 16777216, as the colour is handed over: values
// outside 0-255 spill into the next byte.
uint32_t packed(int r, int g, int b, int a) {
  // Unsigned arithmetic keeps overflow defined, modulo 2^32. For example r 255, g 128, b 0, a 0
  // gives 255 + 32768 = 33023, while r 256 alone gives the same word as g 1.
  return static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b) * 65536u +
         static_cast<uint32_t>(a) * 16777216u;
}

// Makes the machine's window current; false when it is gone, since the
// layer then keeps whatever window was current before.
bool enter(const IrisMachineData* d) {
  if (!d || d->window == -1) return false;
  gfx::winset(d->window);
  if (gfx::winget() != d->window) return false;
  gfx::reshapeviewport();
  return true;
}

// Closes only a window that this machine opened; a window id handed in by the caller stays open.
// It also serves a half-built machine, since the window is closed only when its id has been
// stored.
void irisDestroy(Machine* m) {
  if (!m) return;
  if (IrisMachineData* d = data_of(m))
    if (d->owns_window && d->window != -1) gfx::winclose(d->window);
  std::free(m->private_data);
  std::free(m);
}

int irisGetFranca(Machine* m, ChannelObject* c) {
  IrisMachineData* d = data_of(m);
  if (!c || !d || d->window == -1) return 0;
  // While a Put method runs, a read reports success without touching the window, so old screen
  // pixels cannot replace the data being written.
  if (machineIsWriting(m)) return 1;
  const int w = c->bounds.width, h = c->bounds.height;
  if (!enter(d)) return 0;
  if (c->channel_cache) {
    uint8_t* frame = c->methods->GetCache(c, 0);
    if (!frame) return 0;
    // The corners are inclusive, hence w - 1 and h - 1.
    gfx::lrectread(0, 0, w - 1, h - 1, frame);
    c->methods->PutCache(c, frame);
  } else {
    for (int y = 0; y < h; ++y) {
      uint8_t* line = c->methods->AccessLine(c, y, lineSpan(w), 0);
      if (!line) break;
      gfx::lrectread(0, y, w - 1, y, line);
    }
  }
  return 1;
}

int irisPutFranca(Machine* m, ChannelObject* c) {
  IrisMachineData* d = data_of(m);
  if (!c || !d || d->window == -1) return 0;
  // Stays in force until the function returns, so it covers the cache and line requests below,
  // which may come back to this machine for pixels.
  MachineWritingGuard writing(m);
  const int w = c->bounds.width, h = c->bounds.height;
  if (!enter(d)) return 0;
  if (c->channel_cache) {
    const uint8_t* frame = c->methods->GetCache(c, 1);
    if (!frame) {
      std::fputs("WARNING: Unable to get channel data in machine:PutFranca!\n", stderr);
      // Missing channel data counts as handled: after the warning the answer is still 1, as it is
      // in the line-by-line branch. The answer is 0 only when an argument or the window is
      // missing.
      return 1;
    }
    gfx::lrectwrite(0, 0, w - 1, h - 1, frame);
  } else {
    for (int y = 0; y < h; ++y) {
      const uint8_t* line = c->methods->AccessLine(c, y, lineSpan(w), 1);
      if (!line) {
        std::fputs("WARNING: Unable to get channel data in machine:PutFranca!\n", stderr);
        break;
      }
      gfx::lrectwrite(0, y, w - 1, y, line);
    }
  }
  // Frames show while a render runs, not only at the next presentation.
  gfx::gflush();
  return 1;
}

int irisGetLine(Machine* m, ChannelObject* c, int y) {
  IrisMachineData* d = data_of(m);
  if (!c || !d || d->window == -1) return 0;
  if (machineIsWriting(m)) return 1;
  if (y == kNoLine || !enter(d)) return 0;
  const int w = c->bounds.width;
  uint8_t* line = c->methods->AccessLine(c, y, lineSpan(w), 0);
  if (!line) return 0;
  gfx::lrectread(0, y, w - 1, y, line);
  // On a channel with this module's table, this is irisCommitLine, which sends the line out again
  // through PutLine. The writing guard there makes a nested GetLine return at once, so the two
  // cannot call each other endlessly.
  c->methods->CommitLine(c, y, lineSpan(w), line);
  return 1;
}

int irisPutLine(Machine* m, ChannelObject* c, int y) {
  IrisMachineData* d = data_of(m);
  if (!c || !d || d->window == -1) return 0;
  MachineWritingGuard writing(m);
  if (y == kNoLine) return 0;
  const uint8_t* line = c->methods->AccessLine(c, y, lineSpan(c->bounds.width), 1);
  if (!line) {
    std::fputs("WARNING: Unable to get channel data in machine:PutLine!\n", stderr);
    return 0;
  }
  if (!enter(d)) return 0;
  // The window is made current just before this, after the channel has delivered its line, so
  // nothing the channel does in between can change the target.
  gfx::lrectwrite(0, y, c->bounds.width - 1, y, line);
  // Shown in bands as a frame comes in: a presentation for each line would
  // take a slow display most of the render.
  if (y % kLinesShownTogether == 0 || y == c->bounds.height - 1) gfx::gflush();
  return 1;
}

int no_line_access(Machine*) { return 0; }

int irisClear(Machine* m, int r, int g, int b, int a) {
  if (!enter(data_of(m))) return 0;
  // The colour remains current after the clear, so a later polygon is drawn in it unless
  // irisSetColor comes first.
  gfx::cpack(packed(r, g, b, a));
  gfx::clear();
  gfx::gflush();
  return 1;
}

int irisSetColor(Machine* m, int r, int g, int b, int a) {
  if (!enter(data_of(m))) return 0;
  gfx::cpack(packed(r, g, b, a));
  return 1;
}

// Each polygon takes 1 + 2n ints: {3, 0,0, 10,0, 0,10} is one triangle of seven ints. A count of
// zero or less takes only its own int, and the next int is read as the following polygon's count.
// Coordinates are cut to 16 bits.
int irisDrawPolygons(Machine* m, int count, const int* list) {
  if (!list || !enter(data_of(m))) return 0;
  const int* p = list;
  for (int i = 0; i < count; ++i) {
    const int n = *p++;
    if (n <= 0) continue;
    auto vx = [p](int k) { return static_cast<int16_t>(p[2 * k]); };
    auto vy = [p](int k) { return static_cast<int16_t>(p[2 * k + 1]); };
    gfx::move2s(vx(0), vy(0));
    for (int k = 0; k < n; ++k) gfx::draw2s(vx(k), vy(k));
    // Returning to the first vertex closes the outline.
    gfx::draw2s(vx(0), vy(0));
    p += 2 * n;
  }
  gfx::gflush();
  return 1;
}

// The channel side: no write-back at Destroy, and every write goes through
// to the window at once.
void irisChannelDestroy(ChannelObject* c) { releaseChannelObject(c); }

// The generic commit must come first, because PutLine fetches its pixels back from the channel.
// The result tells only whether the channel took the line; a failed window write is not reported.
int irisCommitLine(ChannelObject* c, int y, ImageBounds span, const uint8_t* source) {
  if (!genericChannelCommitLine(c, y, span, source)) return 0;
  if (c->machine) c->machine->methods->PutLine(c->machine, c, y);
  return 1;
}

void irisPutCache(ChannelObject* c, const uint8_t* source) {
  genericChannelPutCache(c, source);
  if (c && c->channel_cache) c->methods->Flush(c, 0);
}

// The added slots exist only in this module's table, so the address is compared before they are
// used. A channel without a machine, or with a machine of another kind, gets null, and its drawing
// calls answer 0.
const IrisMachineMethods* machine_methods(ChannelObject* c) {
  return c && c->machine && c->machine->methods == &machine_table ? &machine_table : nullptr;
}

int channelClear(ChannelObject* c, int r, int g, int b, int a) {
  const IrisMachineMethods* t = machine_methods(c);
  return t ? t->Clear(c->machine, r, g, b, a) : 0;
}
int channelDrawPolygons(ChannelObject* c, int count, const int* list) {
  const IrisMachineMethods* t = machine_methods(c);
  return t ? t->DrawPolygons(c->machine, count, list) : 0;
}
int channelSetColor(ChannelObject* c, int r, int g, int b, int a) {
  const IrisMachineMethods* t = machine_methods(c);
  return t ? t->SetColor(c->machine, r, g, b, a) : 0;
}

ChannelObject* createIrisChannel(int32_t subtype, const ImageBounds* bounds, const ChannelMethods* table);

void build_tables() {
  if (tables_built) return;
  // The whole generic table is copied first and the replacements follow; in the other order the
  // copy would overwrite them.
  static_cast<MachineMethods&>(machine_table) = gGenericMachineMethods;
  machine_table.Destroy = irisDestroy;
  machine_table.GetFranca = irisGetFranca;
  machine_table.PutFranca = irisPutFranca;
  machine_table.GetLine = irisGetLine;
  machine_table.PutLine = irisPutLine;
  machine_table.HasLineAccess = no_line_access;
  machine_table.Clear = irisClear;
  machine_table.DrawPolygons = irisDrawPolygons;
  machine_table.SetColor = irisSetColor;

  static_cast<ChannelMethods&>(channel_table) = gGenericChannelMethods;
  channel_table.Create = createIrisChannel;
  channel_table.Destroy = irisChannelDestroy;
  channel_table.CommitLine = irisCommitLine;
  channel_table.PutCache = irisPutCache;
  channel_table.ReadLine = nullptr;
  channel_table.WriteHeader = nullptr;
  channel_table.WriteLine = nullptr;
  channel_table.Clear = channelClear;
  channel_table.DrawPolygons = channelDrawPolygons;
  channel_table.SetColor = channelSetColor;
  tables_built = true;
}

// Ignores the table passed in, so channels made through the Create slot keep window behaviour. No
// machine is attached here, and drawing on such a channel answers 0 until one is.
ChannelObject* createIrisChannel(int32_t subtype, const ImageBounds* bounds, const ChannelMethods*) {
  return CreateGenericChannelObject(subtype, bounds, &channel_table);
}

const IrisChannelMethods* channel_methods(ImageObject* image, ChannelObject** out) {
  if (!image) return nullptr;
  ChannelObject* c = image->methods->GetChannel(image, kSubtypeRGBA);
  if (!c || c->methods != &channel_table) return nullptr;
  *out = c;
  return &channel_table;
}

}  // namespace

Machine* CreateIRISMACHINE(const char* title, const ImageBounds* bounds, int window) {
  build_tables();
  if (!bounds) return nullptr;
  Machine* m = Create_GenericMachine(kMachineIrisWindow, &machine_table, "IRIS window");
  if (!m) return nullptr;
  auto* d = static_cast<IrisMachineData*>(std::calloc(1, sizeof(IrisMachineData)));
  if (!d) {
    std::free(m);
    return nullptr;
  }
  // Attached before the window is opened, so that irisDestroy can free both blocks if opening
  // fails.
  m->private_data = d;
  m->private_size = sizeof(IrisMachineData);
  m->flags |= kMachineWindow;
  d->window = window;
  if (window == -1) {
    const int x0 = bounds->x0, w = bounds->width, y0 = bounds->y0, h = bounds->height;
    gfx::prefsize(w, h);
    // Edges are inclusive: x0 100 with width 640 asks for columns 100 to 739.
    gfx::prefposition(x0, x0 + w - 1, y0, y0 + h - 1);
    gfx::foreground();
    const char* name = title ? title : "Image";
    const int id = gfx::winopen(name);
    if (id <= 0) {
      irisDestroy(m);
      return nullptr;
    }
    gfx::RGBmode();
    gfx::gconfig();
    gfx::RGBwritemask(0xff, 0xff, 0xff);
    gfx::winset(id);
    gfx::reshapeviewport();
    gfx::viewport(0, w - 1, 0, h - 1);
    // The half-unit margins put pixel centres on whole coordinates: a width of 640 spans -0.5 to
    // 639.5, so x 0 is the middle of the first column.
    gfx::ortho2(-0.5f, w - 0.5f, -0.5f, h - 0.5f);
    gfx::wintitle(name);
    gfx::RGBcolor(0, 0, 0);
    gfx::clear();
    gfx::gflush();
    // Stored only once the window exists; a window supplied by the caller skips this whole block
    // and keeps its own mode and projection.
    d->window = id;
    d->owns_window = 1;
  }
  return m;
}

ChannelObject* CreateIRISChannelObject(const char* name, const ImageBounds* bounds, int window, Machine* machine) {
  build_tables();
  if (!bounds) return nullptr;
  ChannelObject* c = CreateGenericChannelObject(kSubtypeRGBA, bounds, &channel_table);
  if (!c) return nullptr;
  // Title and window id matter only when no machine is supplied. The channel is created first, so
  // its failure leaves no window behind.
  if (!machine) machine = CreateIRISMACHINE(name ? name : "Unamed", bounds, window);
  if (!machine) {
    destroyChannelObject(c);
    return nullptr;
  }
  c->methods->SetMachine(c, machine);
  return c;
}

ImageObject* CreateIRISImageObject(const char* name, const ImageBounds* bounds, int window, void*) {
  build_tables();
  if (!name) name = "Unamed";
  ImageObject* image = CreateImageObject(name, bounds);
  if (!image) return nullptr;
  ImageBounds b;
  // The channel and the window take the bounds the image reports, so all three agree on size.
  image->methods->GetBounds(image, &b);
  ChannelObject* c = CreateGenericChannelObject(kSubtypeRGBA, &b, &channel_table);
  if (!c) {
    destroyImageObject(image);
    return nullptr;
  }
  Machine* m = CreateIRISMACHINE(name, &b, window);
  if (!m) {
    // The channel does not belong to the image until AddChannel succeeds, so each needs its own
    // destroy call.
    destroyChannelObject(c);
    destroyImageObject(image);
    return nullptr;
  }
  c->methods->SetMachine(c, m);
  if (!image->methods->AddChannel(image, c)) {
    destroyChannelObject(c);
    destroyImageObject(image);
    return nullptr;
  }
  return image;
}

ImageObject* createIrisImageObject(const char* name, const ImageBounds* bounds, int window, void* unused) {
  return CreateIRISImageObject(name, bounds, window, unused);
}

void iris_clear(ImageObject* image, int r, int g, int b, int a) {
  ChannelObject* c = nullptr;
  if (const IrisChannelMethods* t = channel_methods(image, &c)) t->Clear(c, r, g, b, a);
}

void iris_poly(ImageObject* image, int count, const int* list) {
  ChannelObject* c = nullptr;
  if (const IrisChannelMethods* t = channel_methods(image, &c)) t->DrawPolygons(c, count, list);
}

void iris_set_color(ImageObject* image, int r, int g, int b, int a) {
  ChannelObject* c = nullptr;
  if (const IrisChannelMethods* t = channel_methods(image, &c))
    t->SetColor(c, static_cast<int16_t>(r), static_cast<int16_t>(g), static_cast<int16_t>(b),
                static_cast<int16_t>(a));
}

}  // namespace orvane
