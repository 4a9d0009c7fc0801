#!/usr/bin/python3
"""Test servers on 127.0.0.1 for the transfer tests: `net_servers.py http|https|ftp`.

Each serves a fresh temporary folder holding small.txt, empty.txt and big.bin (10 MiB of a
fixed pattern), with an empty out/ sub-folder where scripts download to. It prints one line,
"PORT FOLDER" (FOLDER in Wine's Z: form), when it is ready, and runs until it is terminated;
then it removes its folder. The HTTP and HTTPS servers also answer:
    /missing        404
    /halfway        announces 100000 bytes, sends 50000 and closes
    /nolength       "abc" without a content length (the connection close ends it)
    /slow           announces 1 MB and trickles it over about ten seconds
    /stat/NAME      "SIZE SHA256" of out/NAME, or "missing"
    /list           the names in out/, one a line
"""
import hashlib
import http.server
import os
import shutil
import signal
import socketserver
import ssl
import subprocess
import sys
import tempfile
import time

BIG_SIZE = 10 * 1024 * 1024


def pattern(n):
    block = bytes(range(256)) * 4096
    return (block * (n // len(block) + 1))[:n]


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, length=None, close=False):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def text(self, body):
        data = body.encode()
        self.head(200, len(data))
        self.wfile.write(data)

    def do_GET(self):
        out = os.path.join(self.server.root, "out")
        if self.path == "/missing":
            self.head(404, 0)
        elif self.path == "/halfway":
            self.head(200, 100000, close=True)
            self.wfile.write(pattern(50000))
        elif self.path == "/nolength":
            self.head(200, close=True)
            self.wfile.write(b"abc")
        elif self.path == "/slow":
            self.head(200, 1000000, close=True)
            try:
                for _ in range(1000):
                    self.wfile.write(b"x" * 1000)
                    self.wfile.flush()
                    time.sleep(0.01)
            except OSError:
                pass
        elif self.path.startswith("/stat/"):
            path = os.path.join(out, os.path.basename(self.path[6:]))
            if os.path.isfile(path):
                data = open(path, "rb").read()
                self.text(f"{len(data)} {hashlib.sha256(data).hexdigest()}")
            else:
                self.text("missing")
        elif self.path == "/list":
            self.text("".join(name + "\n" for name in sorted(os.listdir(out))))
        else:
            super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def make_folder():
    root = tempfile.mkdtemp(prefix="wisp-net-")
    os.mkdir(os.path.join(root, "out"))
    with open(os.path.join(root, "small.txt"), "wb") as f:
        f.write(b"hello transfer\n")
    open(os.path.join(root, "empty.txt"), "wb").close()
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(pattern(BIG_SIZE))
    return root


def serve_http(root, secure):
    handler = lambda *a, **k: Handler(*a, directory=root, **k)
    server = Server(("127.0.0.1", 0), handler)
    server.root = root
    if secure:
        cert, key = os.path.join(root, "cert.pem"), os.path.join(root, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    return server, server.server_address[1], server.serve_forever


def serve_ftp(root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer
    import logging
    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root)
    authorizer.add_user("tester", "secret", root, perm="elr")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "masquerade_address": None})
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    return server, server.address[1], server.serve_forever


def main():
    kind = sys.argv[1]
    root = make_folder()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server, port, run = serve_ftp(root) if kind == "ftp" else serve_http(root, kind == "https")
        print(port, "Z:" + root.replace("/", "\\"), flush=True)
        run()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
