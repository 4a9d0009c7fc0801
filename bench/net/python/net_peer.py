# Network benchmark peer: net_peer.py server PORT echo|sink SIZE | client PORT echo COUNT |
# client PORT stream SIZE | http URL FILE (the same protocol as the Wisp and C peers).
import socket
import sys
import time
import urllib.request


def server(port, mode, size):
    listener = socket.socket()
    listener.bind(("127.0.0.1", port))
    listener.listen(5)
    c, _ = listener.accept()
    if mode == "echo":
        while True:
            data = c.recv(65536)
            if not data:
                break
            c.sendall(data)
    else:
        left = size
        while left > 0:
            data = c.recv(1048576)
            if not data:
                break
            left -= len(data)
        c.sendall(b"ok")
        c.recv(16)
    c.close()


def connect(port):
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port))
        except ConnectionRefusedError:
            time.sleep(0.01)


def client(port, mode, n):
    s = connect(port)
    if mode == "echo":
        for i in range(1, n + 1):
            s.sendall(b"message %d" % (i + 10000000))
            got = 0
            while got < 16:
                got += len(s.recv(16 - got))
        print(f"echo {n}")
    else:
        block = bytes(range(256)) * 256
        for _ in range(n // len(block)):
            s.sendall(block)
        print(f"stream {n} {s.recv(16).decode()}")
    s.close()


def http(url, file):
    with urllib.request.urlopen(url) as response, open(file, "wb") as out:
        n = 0
        while chunk := response.read(65536):
            out.write(chunk)
            n += len(chunk)
    print(f"http {n} e0")


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "server":
        server(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    elif kind == "client":
        client(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    else:
        http(sys.argv[2], sys.argv[3])
