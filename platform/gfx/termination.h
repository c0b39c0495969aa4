#pragma once
// SIGTERM and SIGINT end the program without a question: the handler only
// notes the request, `qread` then stops waiting and answers NULLDEV, and the
// event loop acts on `termination_requested`.

namespace gfx {

void catch_termination_signals();
void request_termination();  // safe in a signal handler
bool termination_requested();

}  // namespace gfx
