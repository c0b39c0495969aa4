// The JPEG side of the media container, on libjpeg. libjpeg reports fatal
// errors by a jump out of its calls; the jump lands in the function that set
// it up, which holds only plain data, and is turned into a failure code.

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/omf/omf.h"

namespace orvane {

namespace {

struct error_exit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char* message;
  size_t message_size;
};

void on_error(j_common_ptr info) {
  auto* e = reinterpret_cast<error_exit*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  if (e->message && e->message_size) std::snprintf(e->message, e->message_size, "%s", text);
  std::longjmp(e->jump, 1);
}

void no_output(j_common_ptr) {}

}  // namespace

int omf_jpeg_encode(const uint8_t* rgb, int width, int height, const uint16_t* quant, uint8_t** out,
                    size_t* out_size, char* message, size_t message_size) {
  jpeg_compress_struct c;
  error_exit e;
  c.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = on_error;
  e.manager.output_message = no_output;
  e.message = message;
  e.message_size = message_size;
  // libjpeg writes these behind our back; kept off the stack so that they
  // still hold after a jump.
  struct destination {
    unsigned char* buffer;
    unsigned long size;
  };
  auto* dest = static_cast<destination*>(std::calloc(1, sizeof(destination)));
  if (!dest) return 0;
  if (setjmp(e.jump)) {
    jpeg_destroy_compress(&c);
    std::free(dest->buffer);
    std::free(dest);
    return 0;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &dest->buffer, &dest->size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  if (quant) {
    unsigned int table[64];
    for (int which = 0; which < 2; ++which) {
      for (int k = 0; k < 64; ++k) table[k] = quant[64 * which + k];
      jpeg_add_quant_table(&c, which, table, 100, TRUE);
    }
  } else {
    jpeg_set_quality(&c, 75, TRUE);
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(c.next_scanline) * width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  *out = dest->buffer;
  *out_size = dest->size;
  std::free(dest);
  return 1;
}

int omf_jpeg_decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb, char* message,
                    size_t message_size) {
  jpeg_decompress_struct d;
  error_exit e;
  d.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = on_error;
  e.manager.output_message = no_output;
  e.message = message;
  e.message_size = message_size;
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&d);
    return 0;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d, TRUE);
  // A stream of another size would write outside the frame it belongs to.
  if (d.image_width != static_cast<JDIMENSION>(width) || d.image_height != static_cast<JDIMENSION>(height) ||
      d.num_components != 3) {
    if (message && message_size) std::snprintf(message, message_size, "JPEG sample of another size");
    jpeg_destroy_decompress(&d);
    return 0;
  }
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rgb + static_cast<size_t>(d.output_scanline) * width * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return 1;
}

}  // namespace orvane
