#!/usr/bin/env python3
"""Loopback HTTPS stand-in for the maker's web service, for tests only.

usage: test_service.py --cert server.pem --key server.key [--port 0] [--installer FILE]
                       [--idle-timeout 300] [--slow 1.5] [--mode ok]

Listens on 127.0.0.1 only and prints "LINTORA-TEST-SERVICE PORT <n>" once it is ready.
Stops by itself after --idle-timeout seconds without a request.

Endpoints (each may be prefixed with /case/<mode> to pick the behaviour for that request):
  GET  /api/index.php?action=tool_detail&key=...   version check
  POST /api/index.php  (form: action=feedback, ...) feedback
  GET  /api/index.php?action=reviews&key=...        reviews
  GET  /download/KV_lintora/lintora.exe             the installer (--installer, else test bytes)
Control endpoints:
  GET  /_log           every request seen so far (JSON list, newest last, at most 1000)
  POST /_mode?set=M    sets the mode of requests without a /case prefix (for end-to-end tests)
  GET  /_ping          "ok"
Modes: see MODES below.
"""
import argparse
import json
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

MODES = {
    "ok": "normal answers (version 1.0.0 with a changelog)",
    "same-version": "tool version 0.9.1.0",
    "newer-minor": "tool version 0.10.0",
    "v-prefix": "tool version v1.0",
    "no-tool": "ok true without tool",
    "bad-changelog": "changelog with malformed entries between good ones",
    "fail-msg": "ok false with msg",
    "fail-no-msg": "ok false without msg",
    "ok-string": 'ok is the string "true"',
    "not-json": "a body that is not JSON",
    "status404": "status 404: the API body still says ok true; the download is Not Found",
    "broken": "headers, then part of the body, then the connection closes",
    "drop": "the connection closes before any response",
    "slow": "answers after --slow seconds",
    "redirect": "a 302 to the same request under /case/ok",
    "redirect-http": "a 302 to a plain http:// address",
    "barrier": "holds each request until 4 are in flight (at most 20 s), then answers ok",
    "echo": "the API answers ok true with what it received",
}

MAX_BODY = 64 * 1024
LOG_LIMIT = 1000
BARRIER_COUNT = 4

TOOL = {
    "name": "砚川·校对字幕",
    "version": "1.0.0",
    "build_no": "1024",
    "stage": "stable",
    "changelog": [
        {"version": "1.0.0", "date": "2026-12-01", "title": "正式版", "items": ["更快的对齐", "修复导出"]},
        {"version": "0.9.1", "date": None, "title": None, "items": None},
    ],
}

BAD_CHANGELOG = [
    {"version": "1.0.0", "date": "2026-12-01", "title": "first", "items": ["a"], "extra": 1},
    {"date": "2026-11-01", "title": "no version"},
    {"version": "0.9.9"},
    {"version": "0.9.8", "date": 20261101},
    {"version": "0.9.7", "items": ["ok", 3]},
    {"version": "0.9.6", "items": "not a list"},
    "not an object",
    {"version": 96},
    {"version": "0.9.5", "title": "last"},
]

REVIEWS = {
    "ok": True,
    "count": 2,
    "avg": 4.5,
    "list": [
        {"rating": 5, "username": "小林", "env": "Windows 11", "ver": "0.9.1", "created_at": "2026-12-01 10:00:00",
         "comment": "好用"},
        {"rating": 4, "username": "<b>x</b>", "env": "Windows 10", "ver": "0.9.0", "created_at": "2026-11-30 09:00:00",
         "comment": "还行 & 不错"},
    ],
    "version": "1.0.0",
}


class State:
    def __init__(self, args):
        self.args = args
        self.mode = args.mode
        self.lock = threading.Lock()
        self.log = []
        self.last_activity = time.monotonic()
        self.barrier_cond = threading.Condition(self.lock)
        self.barrier_waiting = 0
        self.barrier_generation = 0
        if args.installer:
            with open(args.installer, "rb") as f:
                self.installer = f.read()
        else:
            self.installer = bytes(range(256)) * 64


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LintoraTestService/1"
    timeout = 30  # an idle keep-alive connection or a stalled client is dropped

    def setup(self):
        super().setup()
        # The TLS handshake runs here, on the connection's own thread, not in accept().
        self.request.do_handshake()

    def log_message(self, fmt, *args):  # quiet; /_log has the record
        pass

    @property
    def state(self) -> State:
        return self.server.state

    # --- helpers
    def send_body(self, status, body, content_type="application/json; charset=utf-8", extra=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body, ensure_ascii=False).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def drop(self):
        self.close_connection = True

    def broken(self, total, part):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(total))
        self.end_headers()
        self.wfile.write(part)
        self.wfile.flush()
        self.close_connection = True
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def barrier(self):
        with self.state.barrier_cond:
            gen = self.state.barrier_generation
            self.state.barrier_waiting += 1
            if self.state.barrier_waiting >= BARRIER_COUNT:
                self.state.barrier_generation += 1
                self.state.barrier_waiting = 0
                self.state.barrier_cond.notify_all()
                return True
            deadline = time.monotonic() + 20
            while self.state.barrier_generation == gen:
                left = deadline - time.monotonic()
                if left <= 0:
                    self.state.barrier_waiting -= 1
                    return False
                self.state.barrier_cond.wait(left)
            return True

    # --- dispatch
    def do_GET(self):
        self.handle_any("GET", b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            self.close_connection = True
            return self.send_body(413, {"ok": False, "msg": "too large"})
        self.handle_any("POST", self.rfile.read(length))

    def handle_any(self, method, body):
        st = self.state
        parts = urlsplit(self.path)
        path, query = parts.path, parts.query
        with st.lock:
            st.last_activity = time.monotonic()
            mode = st.mode
        case = None
        if path.startswith("/case/"):
            rest = path[len("/case/"):]
            case, _, tail = rest.partition("/")
            path = "/" + tail
            mode = case
        entry = {
            "method": method,
            "case": case,
            "path": path,
            "query": query,
            "body": body.decode("utf-8", "replace"),
            "user_agent": self.headers.get("User-Agent"),
            "accept": self.headers.get("Accept"),
            "content_type": self.headers.get("Content-Type"),
        }
        if not path.startswith("/_"):
            with st.lock:
                st.log.append(entry)
                del st.log[:-LOG_LIMIT]

        if path == "/_ping":
            return self.send_body(200, "ok", "text/plain")
        if path == "/_log":
            with st.lock:
                return self.send_body(200, list(st.log))
        if path == "/_mode" and method == "POST":
            wanted = dict(parse_qsl(query)).get("set", "")
            if wanted not in MODES:
                return self.send_body(400, {"ok": False, "msg": "unknown mode"})
            with st.lock:
                st.mode = wanted
            return self.send_body(200, {"ok": True, "mode": wanted})
        if mode not in MODES:
            return self.send_body(400, {"ok": False, "msg": "unknown mode " + str(mode)})

        if path == "/api/index.php":
            return self.api(mode, method, query, body, entry)
        if path == "/download/KV_lintora/lintora.exe" and method == "GET":
            return self.download(mode)
        return self.send_body(404, {"ok": False, "msg": "no such endpoint"})

    def common(self, mode, kind):
        """Behaviour shared by the API and the download; True when it answered."""
        if mode == "drop":
            self.drop()
            return True
        if mode == "slow":
            time.sleep(self.state.args.slow)
        if mode == "barrier" and not self.barrier():
            self.send_body(503, {"ok": False, "msg": "barrier timed out"})
            return True
        if mode == "redirect":
            target = self.path.replace("/case/redirect/", "/case/ok/", 1)
            self.send_body(302, "", "text/plain", {"Location": target})
            return True
        if mode == "redirect-http":
            port = self.server.server_address[1]
            self.send_body(302, "", "text/plain", {"Location": f"http://127.0.0.1:{port}/case/ok/{kind}"})
            return True
        return False

    def api(self, mode, method, query, body, entry):
        if self.common(mode, "api/index.php"):
            return
        params = dict(parse_qsl(query if method == "GET" else body.decode("utf-8", "replace"),
                                keep_blank_values=True))
        action = params.get("action", "")
        if mode == "broken":
            return self.broken(4096, b'{"ok":true,"tool":{"vers')
        if mode == "not-json":
            return self.send_body(200, "<html>service unavailable</html>", "text/html")
        if mode == "fail-msg":
            return self.send_body(200, {"ok": False, "msg": "服务维护中，请稍后再试"})
        if mode == "fail-no-msg":
            return self.send_body(200, {"ok": False, "msg": 42})
        if mode == "ok-string":
            return self.send_body(200, {"ok": "true", "tool": TOOL})
        if mode == "echo":
            return self.send_body(200, {"ok": True, "request": entry})
        status = 404 if mode == "status404" else 200
        if action == "tool_detail":
            if mode == "no-tool":
                return self.send_body(status, {"ok": True})
            tool = dict(TOOL)
            if mode == "same-version":
                tool["version"] = "0.9.1.0"
            elif mode == "newer-minor":
                tool["version"] = "0.10.0"
            elif mode == "v-prefix":
                tool["version"] = "v1.0"
            elif mode == "bad-changelog":
                tool["changelog"] = BAD_CHANGELOG
            return self.send_body(status, {"ok": True, "tool": tool, "server_time": 1765800000})
        if action == "feedback":
            return self.send_body(status, {"ok": True, "msg": "感谢反馈", "id": 7, "echo": params})
        if action == "reviews":
            return self.send_body(status, dict(REVIEWS, key=params.get("key", "")))
        return self.send_body(status, {"ok": False, "msg": "unknown action"})

    def download(self, mode):
        if self.common(mode, "download/KV_lintora/lintora.exe"):
            return
        data = self.state.installer
        if mode == "status404":
            return self.send_body(404, "<html>not here</html>", "text/html")
        if mode == "broken":
            return self.broken(len(data) + 100000, data[: len(data) // 2])
        return self.send_body(200, data, "application/octet-stream")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # Clients that refuse our certificate or hang up are expected in tests.
        exc = sys.exc_info()[1]
        if not isinstance(exc, (ssl.SSLError, OSError, ConnectionError)):
            super().handle_error(request, client_address)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--installer")
    p.add_argument("--idle-timeout", type=float, default=300)
    p.add_argument("--slow", type=float, default=1.5)
    p.add_argument("--mode", default="ok", choices=sorted(MODES))
    args = p.parse_args()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", args.port), Handler)
    server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.state = State(args)

    def watchdog():
        while True:
            time.sleep(1)
            with server.state.lock:
                idle = time.monotonic() - server.state.last_activity
            if idle > args.idle_timeout:
                server.shutdown()
                return

    threading.Thread(target=watchdog, daemon=True).start()
    print(f"LINTORA-TEST-SERVICE PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
