#pragma once
// Reading the letter geometry text stream that the titler exports.
//
// The stream is line oriented: "N", "B", "V", "P" (followed by its index
// lines), "F", "S" (followed by its segment lines) and "E" records, numbers
// printed with printf formats. These helpers read whole lines of any length
// and parse the numeric fields into wide integers, so that an absurd value in
// the input is rejected instead of overflowing a narrow slot. The converters
// decide what to do with a record; the checks shared by both live here.

#include <iosfwd>
#include <string>

namespace orvane {

// Reads the next line without its newline. False at the end of the input (or
// on a read error: the caller tells them apart with in.bad()).
bool read_stream_line(std::istream& in, std::string& line);

// "V %d %f %f %f": kind letter, vertex number, x, y, z.
struct stream_vertex_record {
  long long index;
  float x, y, z;
};

// Each parser skips the record letter (the first character), then reads its
// fields as scanf would ("%c%d%f%f%f" and the like): leading blanks are
// skipped, text after the last field is ignored. They fail when a field is
// missing, an integer does not fit in 64 bits, or a coordinate is not finite.
bool parse_vertex_record(const std::string& line, stream_vertex_record* vertex);
// "P %d" and "S %d": the count that follows the record letter.
bool parse_count_record(const std::string& line, long long* count);
// "F %d %d %d".
bool parse_face_record(const std::string& line, long long indices[3]);
// One index line of a "P" record: "%d", no record letter.
bool parse_index_line(const std::string& line, long long* index);

// The stream numbers its vertices from 0 across the whole export, and every
// loop and face names vertices whose records came before it. Both write an
// "ERROR: " line to messages and return false when the value is unusable.
bool check_vertex_index(long long index, long long vertex_count, std::ostream& messages);
// A loop has at least one vertex; max_count bounds what the caller can store.
bool check_outline_count(long long count, long long max_count, std::ostream& messages);

// Lines that are no records are skipped, but an input with no record at
// all and a line that no record, index line or segment line starts as is
// no stream (a text file given by mistake). The converters keep the first
// such line, and after the input refuse it with an "ERROR: " line naming it.
bool foreign_stream_line(const std::string& line);
void report_foreign_stream(const std::string& line, std::ostream& messages);

// printf into a stream; the stream's converters write the exact printf forms.
void stream_printf(std::ostream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace orvane
