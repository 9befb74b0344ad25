#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the tests and benchmarks of pages by
address: it serves the files of a folder, and answers in the ways a real site
may (headers, compression, redirects, errors, slowness) as the address asks.

    http_fixture.py FOLDER [--delay MS] [--tls CERT KEY]

It listens on a free port, writes that port on a line on standard output, and
serves until its standard input closes (when the test that started it ends).
With --tls it speaks HTTPS with the certificate CERT and its key KEY.

Paths:
    /NAME                  the file FOLDER/NAME, as text/html without a charset
    /redirect/N/NAME       N redirects (302), then /NAME
    /loop/a, /loop/b       redirects to each other, for ever
    /big/N                 N bytes of "x"
    /header/N              a page with a response header line of N bytes
    /close                 the connection closed with no answer at all
    /agent                 the request's User-Agent, as text/plain
Query parameters, on any path:
    type=VALUE             a Content-Type line with VALUE instead (repeatable)
    gzip=1                 the body gzip'd, as Content-Encoding when the
                           request accepts it
    delay=MS               wait MS milliseconds before answering
    status=N               answer with status N (no body for 204 and 304,
                           which have none)
    location=VALUE         a Location header with VALUE, status 302 unless
                           status= says otherwise
    after=PATH             answer only once /PATH has been asked for (by
                           any request, before or after this one); after
                           30 s without it, answer with status 503
"""
import gzip
import http.server
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    delay_ms = 0
    # The paths asked for so far, for after=PATH.
    asked = set()
    asked_changed = threading.Condition()

    def log_message(self, *args):
        pass

    def answer(self, status, body, types, headers=()):
        self.send_response(status)
        for t in types:
            self.send_header("Content-Type", t)
        for name, value in headers:
            self.send_header(name, value)
        if status in (204, 304):
            # These have no body, not even an empty one.
            self.end_headers()
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        with Handler.asked_changed:
            Handler.asked.add(url.path)
            Handler.asked_changed.notify_all()
        if "after" in query:
            awaited = "/" + query["after"][0].lstrip("/")
            with Handler.asked_changed:
                if not Handler.asked_changed.wait_for(lambda: awaited in Handler.asked, timeout=30):
                    self.answer(503, b"", ["text/html"])
                    return
        delay = int(query.get("delay", [self.delay_ms])[0])
        if delay:
            time.sleep(delay / 1000)
        path = urllib.parse.unquote(url.path)
        suffix = "?" + url.query if url.query else ""
        parts = path.strip("/").split("/")
        if parts[0] == "redirect" and len(parts) >= 3:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            target = f"/redirect/{left - 1}/{rest}" if left > 1 else "/" + rest
            self.answer(302, b"", ["text/html"], [("Location", target + suffix)])
            return
        if parts[0] == "loop":
            target = "/loop/b" if parts[-1] == "a" else "/loop/a"
            self.answer(302, b"", ["text/html"], [("Location", target)])
            return
        if parts[0] == "big" and len(parts) == 2:
            self.answer(200, b"x" * int(parts[1]), ["text/html"])
            return
        if parts[0] == "header" and len(parts) == 2:
            self.answer(200, b"<p>x</p>", ["text/html"], [("X-Padding", "x" * int(parts[1]))])
            return
        if parts[0] == "close":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if "location" in query:
            status = int(query.get("status", ["302"])[0])
            self.answer(status, b"", ["text/html"], [("Location", query["location"][0])])
            return
        if parts[0] == "agent":
            self.answer(200, self.headers.get("User-Agent", "").encode(), ["text/plain"])
            return
        file = os.path.join(self.root, *parts)
        if not os.path.isfile(file):
            self.answer(404, b"<p>not found</p>", ["text/html"])
            return
        with open(file, "rb") as f:
            body = f.read()
        headers = []
        if query.get("gzip") == ["1"] and "gzip" in self.headers.get("Accept-Encoding", ""):
            body = gzip.compress(body)
            headers.append(("Content-Encoding", "gzip"))
        status = int(query.get("status", ["200"])[0])
        self.answer(status, body, query.get("type", ["text/html"]), headers)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # A client that gave up (a timeout under test) is no error here.
        pass


def main():
    args = sys.argv[1:]
    Handler.root = args[0]
    if "--delay" in args:
        Handler.delay_ms = int(args[args.index("--delay") + 1])
    server = Server(("127.0.0.1", 0), Handler)
    if "--tls" in args:
        at = args.index("--tls")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[at + 1], args[at + 2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Serve until whoever started the server goes.
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
