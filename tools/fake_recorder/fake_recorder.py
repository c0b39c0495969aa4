#!/usr/bin/env python3
"""A stand-in digital disk recorder for tests, on 127.0.0.1 only.

Speaks one family: "a60" (remote shell with the remote copy protocol for
frames) or "accom" (remote login). Prints the port it listens on as the first
line of standard output. Every connection's received bytes are logged to
LOG_DIR/conn-N.bin (N from 1); LOG_DIR/conn-N.done appears when that
connection is over. Frames are stored as FRAMES_DIR/N.yuv, raw
4:2:2 top row first.

Commands on standard input, one a line, change its behaviour for the
connections that follow:
  listen           start listening (with --wait, it binds but does not listen)
  refuse STEP      A60: answer STEP ("handshake", "rcp", "header", "data",
                   "fetch") with status 1 and an error line
  silent STEP      never answer STEP ("handshake" or "where")
  cut              close half way through a frame
  where TEXT       answer "where" with TEXT (Python escapes allowed)
  normal           back to normal answers
Each command is answered with "ok" on standard output.
"""

import argparse
import os
import socket
import sys
import threading

state = {"refuse": None, "silent": None, "cut": False, "where": None, "frame": 0}
lock = threading.Lock()
conn_count = [0]


def read_exact(conn, log, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            break
        log.write(chunk)
        data += chunk
    return data


def read_until(conn, log, stop, limit=4096):
    data = b""
    while len(data) < limit:
        c = conn.recv(1)
        if not c:
            break
        log.write(c)
        data += c
        if c == stop:
            break
    return data


def frame_bytes(lines):
    return 720 * lines * 2


def a60_session(conn, log, args):
    for _ in range(3):
        read_until(conn, log, b"\0")
    with lock:
        refuse, silent = state["refuse"], state["silent"]
    if silent == "handshake":
        threading.Event().wait(60)
        return
    if refuse == "handshake":
        conn.sendall(b"\x01permission denied\n")
        return
    conn.sendall(b"\0")
    text = read_until(conn, log, b"\n")
    if not text:
        return
    if text.startswith(b"rcp -t"):
        frame = int(text.split()[2])
        if refuse == "rcp":
            conn.sendall(b"\x01rcp: no such frame\n")
            read_until(conn, log, b"\0")
            return
        conn.sendall(b"\0")
        header = read_until(conn, log, b"\n")
        if refuse == "header":
            conn.sendall(b"\x02disk full\n")
            read_until(conn, log, b"\0")
            return
        conn.sendall(b"\0")
        size = int(header.split()[1])
        data = read_exact(conn, log, size)
        read_exact(conn, log, 1)
        if refuse == "data":
            conn.sendall(b"\x01write failed\n")
        else:
            with open(os.path.join(args.frames, "%d.yuv" % frame), "wb") as f:
                f.write(data)
            conn.sendall(b"\0")
        read_until(conn, log, b"\0")
        return
    if text.startswith(b"rcp -f"):
        frame = int(text.split()[2])
        read_exact(conn, log, 1)
        if refuse == "fetch":
            conn.sendall(b"\x01no such frame\n")
            return
        path = os.path.join(args.frames, "%d.yuv" % frame)
        data = open(path, "rb").read() if os.path.exists(path) else bytes(frame_bytes(args.lines))
        header = b"C0666 %d %d.yuv\n" % (len(data), frame)
        # Sent in two pieces: the reader must take the header to its newline.
        conn.sendall(header[:5])
        conn.sendall(header[5:])
        read_exact(conn, log, 1)
        with lock:
            cut = state["cut"]
        if cut:
            conn.sendall(data[: len(data) // 2])
            return
        conn.sendall(data)
        conn.sendall(b"\0")
        read_exact(conn, log, 1)
        read_until(conn, log, b"\0")
        return
    read_exact(conn, log, 1)  # the command's NUL
    if text == b"where\n":
        if silent == "where":
            threading.Event().wait(60)
            return
        with lock:
            reply = state["where"]
            reply = reply if reply is not None else b"%d\n" % state["frame"]
        conn.sendall(reply)
    elif text.startswith(b"goto "):
        with lock:
            state["frame"] = int(text.split()[1])
    read_until(conn, log, b"\0")  # "enable\n" and its NUL


def accom_session(conn, log, args):
    for _ in range(4):
        read_until(conn, log, b"\0")
    with lock:
        silent = state["silent"]
    if silent == "handshake":
        threading.Event().wait(60)
        return
    conn.sendall(b"\r\nAccom ready\r\n")
    text = read_until(conn, log, b"\n")
    if text.startswith(b"logout"):
        read_exact(conn, log, 1)
        return
    if text == b"where\n":
        with lock:
            reply = state["where"]
            reply = reply if reply is not None else (b"Position [%d]" % state["frame"]).ljust(40)
        conn.sendall(reply)
    elif text.startswith(b"goto "):
        with lock:
            state["frame"] = int(text.split()[1])
        conn.sendall(b"OK\n")
    elif text.startswith(b"send "):
        frame = int(text.split()[1])
        conn.sendall(b"\0")
        data = read_exact(conn, log, frame_bytes(args.lines))
        with open(os.path.join(args.frames, "%d.yuv" % frame), "wb") as f:
            f.write(data)
        conn.sendall(b"\0")
    elif text.startswith(b"recv "):
        frame = int(text.split()[1])
        path = os.path.join(args.frames, "%d.yuv" % frame)
        data = open(path, "rb").read() if os.path.exists(path) else bytes(frame_bytes(args.lines))
        conn.sendall(b"\0")
        with lock:
            cut = state["cut"]
        if cut:
            conn.sendall(data[: len(data) // 2])
            return
        conn.sendall(data)
        conn.sendall(b"\0")
    else:
        conn.sendall(b"OK\n")
    read_until(conn, log, b"\0")  # "logout\n" and its NUL


def serve(conn, args):
    with lock:
        conn_count[0] += 1
        n = conn_count[0]
    with conn, open(os.path.join(args.log, "conn-%d.bin" % n), "wb") as log:
        try:
            if args.family == "a60":
                a60_session(conn, log, args)
            else:
                accom_session(conn, log, args)
        except (OSError, ValueError, IndexError):
            pass
    # Written last: the log is complete once this file exists.
    open(os.path.join(args.log, "conn-%d.done" % n), "wb").close()


def commands(server, args):
    for line in sys.stdin:
        words = line.split(None, 1)
        if not words:
            continue
        word, rest = words[0], (words[1].strip() if len(words) > 1 else "")
        with lock:
            if word == "listen":
                server.listen(8)
            elif word == "refuse":
                state["refuse"] = rest
            elif word == "silent":
                state["silent"] = rest
            elif word == "cut":
                state["cut"] = True
            elif word == "where":
                state["where"] = rest.encode().decode("unicode_escape").encode("latin-1")
            elif word == "normal":
                state.update(refuse=None, silent=None, cut=False, where=None)
        print("ok", flush=True)
    os._exit(0)  # standard input closed: the test is over


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--family", choices=["a60", "accom"], required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--frames", required=True)
    p.add_argument("--lines", type=int, default=486)
    p.add_argument("--wait", action="store_true", help="bind now, listen on 'listen'")
    args = p.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    if not args.wait:
        server.listen(8)
    print(server.getsockname()[1], flush=True)
    threading.Thread(target=commands, args=(server, args), daemon=True).start()
    while True:
        try:
            conn, _ = server.accept()
        except OSError:
            threading.Event().wait(0.05)
            continue
        threading.Thread(target=serve, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    main()
