#pragma once
// Control of digital disk recorders over TCP, and frame transfers between
// pixel buffers (A, B, G, R, row 0 at the bottom) and the recorders' 4:2:2
// frame stores (720 x 486 or 720 x 576, top row first).
//
// Two families, neither keeping state between calls: every operation looks
// the host up, opens its own connection, makes one exchange and closes it.
//   - A60 (Abekas A60, A66, Diskus): the remote-shell service; frames go by
//     the remote copy protocol inside it.
//   - Accom: the remote-login service.
// The recorders take an account name in the clear and no password, so they
// belong on the studio network. Commands are built only from fixed texts and
// numbers; `a60command` and `accom_command` send their caller's text as given.
// Every exchange has time-outs (settings), so a silent recorder fails the
// call rather than hanging the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/bounds.h"

namespace orvane {

struct ImageObject;

struct recorder_settings {
  std::string account = "guest";
  int shell_port = 0;  // 0: the "shell" service's port
  int login_port = 0;  // 0: the "login" service's port
  int connect_timeout_ms = 10000;
  int io_timeout_ms = 30000;  // without progress; a recorder may pause while storing
  void (*retry_sleep)(unsigned seconds) = nullptr;  // null: sleep
  // Accom hosts that want one more NUL after the login handshake.
  std::vector<std::string> accom_extra_nul_hosts;
};

const recorder_settings& get_recorder_settings();
void set_recorder_settings(const recorder_settings& settings);

// ---- A60 family ----
int open_A60(const char* host);
int close_A60(int socket);
int enable_A60(const char* host);
// reply: at least 255 bytes or null; always terminated.
int a60command(const char* host, const char* command, char* reply);
int a60play(const char* host, double speed);
int a60stop(const char* host);
// The recorder's frame, or -1 without a connection or a number in the reply.
int a60where(const char* host);
int a60seek(const char* host, int frame);
int cpixelBuffer2Abekas(const uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host);
int Abekas2cpixelBuffer(uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host);
int a60put(ImageObject* image, int frame, const char* host);
int a60get(ImageObject* image, int frame, const char* host);
void gethosterror();
void printError(const char* text);

// ---- Accom family ----
int open_accom_connection(const char* host);
int close_accom_connection(int socket);
int accwhere(const char* host);
int accomseek(const char* host, int frame);
int accom_command(const char* host, const char* command, char* reply);
int accomstop(const char* host);
int accomplay(const char* host, double speed);
int enable_acc(const char* host);
int cpixelBuffer2Accom(const uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host);
int Accom2cpixelBuffer(uint8_t* buffer, const ImageBounds* bounds, int frame, const char* host);
int ABGR_to_YUV422_on_accom(const char* host, int socket, int width, int height, const uint8_t* buffer,
                            int frame);
int YUV422_on_accom_to_ABGR(const char* host, int socket, int width, int height, uint8_t* buffer,
                            int frame);
// Trace hook called with each Accom function's name; does nothing.
void dtrace(const char* name);

// ---- transfers on an open socket ----
// Until n bytes came, the peer closed, an error or the time-out; the bytes
// read, or the negative error result when none came.
long read_fully(int socket, uint8_t* buffer, size_t n);
// Until all n bytes are out; n, or the first result of 0 or less.
long write_fully(int socket, const uint8_t* buffer, size_t n);
// Reads exactly one 1440-byte line of 4:2:2; true when it all came.
bool read_abekas_line(int socket, uint8_t* line);

}  // namespace orvane
