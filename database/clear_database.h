#pragma once
// The clear database's file: the empty title kept in a private directory
// under the temporary directory, written once and reused across runs.
//
// Use:
//   1. clear_database_path(&path, &message) (-1: no safe place; give up);
//   2. clear_database_reusable(path): true keeps the file as it is;
//   3. otherwise create_clear_database(path, bytes, &message).
// Nothing that is not our own regular file is followed, read or deleted; a
// link or pipe in the file's place is replaced by name.

#include <string>
#include <string_view>

namespace orvane {

// "<dir>/orvane-<uid>/clear_db.tle", dir from ORVANE_TEMP_DIR. Creates the
// private directory (0700) when missing and refuses one that is a link, not
// ours, or writable by group or others. 0 and the path; -1 and *message on
// failure.
int clear_database_path(std::string* path, std::string* message);
// True when path names (not followed) a regular file of ours that can be
// opened for reading.
bool clear_database_reusable(const std::string& path);
// Writes bytes to a fresh file beside path and renames it over path; on
// failure nothing is left behind and *message says what could not be made.
bool create_clear_database(const std::string& path, std::string_view bytes, std::string* message);
// Tests: the uid treated as ours (-1: geteuid()).
void set_clear_database_owner_for_test(int uid);

}  // namespace orvane
