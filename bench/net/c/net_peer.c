/* Network benchmark peer over Winsock and WinINet: net_peer server PORT echo|sink SIZE |
   client PORT echo COUNT | client PORT stream SIZE | http URL FILE. With NET_TIMED set in the
   environment every receive first waits for readability with a 100 ms select, as the
   interpreter's timed receive does. */
#include <winsock2.h>
#include <windows.h>
#include <wininet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Plays one role per run, chosen by main from the arguments: a server for a single connection, a
   client, or a download to a file. Server and client meet on the loopback address; an echo client
   needs an echo server, a stream client one in the other mode. All roles share buffer, and main
   sets timed before any of them runs. */
static char buffer[1 << 20];
static int timed;

static int receive(SOCKET s, char *into, int n) {
    while (timed) {
        fd_set readable;
        struct timeval limit = {0, 100000};
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        /* 0 means the wait ran out, so it starts again; data, a closed connection or an error goes
           on to recv, which reports it. */
        if (select(0, &readable, NULL, NULL, &limit) != 0) break;
    }
    return recv(s, into, n, 0);
}

static void server(int port, const char *mode, long long size) {
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), c;
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons((u_short)port);
    bind(l, (struct sockaddr *)&a, sizeof a);
    listen(l, 5);
    c = accept(l, NULL, NULL);
    if (strcmp(mode, "echo") == 0) {
        int n;
        while ((n = receive(c, buffer, 65536)) > 0) send(c, buffer, n, 0);
    } else {
        /* Counts down whatever piece sizes recv delivers. The ok goes out only after the loop, so
           a stream client waiting for it also waits for its data to be consumed. */
        long long left = size;
        while (left > 0) {
            int n = receive(c, buffer, sizeof buffer);
            if (n <= 0) break;
            left -= n;
        }
        send(c, "ok", 2, 0);
        /* Holds the connection open until the client closes it or sends something more. */
        receive(c, buffer, 16);
    }
    closesocket(c);
    closesocket(l);
}

static SOCKET connect_to(int port) {
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons((u_short)port);
    /* Retries without limit, so the client may be started before the server listens. Each attempt
       uses a new socket, as one whose connect failed should not be used again. */
    for (;;) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(s, (struct sockaddr *)&a, sizeof a) == 0) return s;
        closesocket(s);
        Sleep(10);
    }
}

static void client(int port, const char *mode, long long n) {
    SOCKET s = connect_to(port);
    if (strcmp(mode, "echo") == 0) {
        char message[32];
        for (long long i = 1; i <= n; ++i) {
            /* The offset keeps the number at eight digits for i up to 89999999, so a message is
               always 16 bytes, the length the loop below collects from possibly split replies. */
            int len = sprintf(message, "message %lld", i + 10000000), got = 0;
            send(s, message, len, 0);
            while (got < 16) got += receive(s, buffer, 16 - got);
        }
        printf("echo %lld\n", n);
    } else {
        static char block[65536];
        for (int i = 0; i < 65536; ++i) block[i] = (char)i;
        /* Sends whole blocks, so the amount is rounded up: for n = 100000 two blocks go out,
           131072 bytes. */
        for (long long sent = 0; sent < n; sent += sizeof block) send(s, block, sizeof block, 0);
        int got = receive(s, buffer, 16);
        /* The reply has no terminating null, so the precision limits the output to the bytes
           received. */
        printf("stream %lld %.*s\n", n, got > 0 ? got : 0, buffer);
    }
    closesocket(s);
}

static void http(const char *url, const char *file) {
    HINTERNET root = InternetOpenA("bench", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
    HINTERNET request = InternetOpenUrlA(root, url, NULL, 0, INTERNET_FLAG_RELOAD, 0);
    FILE *out = fopen(file, "wb");
    long long total = 0;
    DWORD n;
    /* A successful read of 0 bytes marks the end; if the URL could not be opened the loop is
       skipped and the total stays 0. */
    while (request && InternetReadFile(request, buffer, 65536, &n) && n > 0) {
        fwrite(buffer, 1, n, out);
        total += n;
    }
    fclose(out);
    InternetCloseHandle(request);
    InternetCloseHandle(root);
    printf("http %lld e0\n", total);
}

int main(int argc, char **argv) {
    WSADATA data;
    /* Only the variable's presence counts, so a value of 0 also turns the timed wait on. */
    timed = getenv("NET_TIMED") != NULL;
    WSAStartup(MAKEWORD(2, 2), &data);
    if (argc >= 5 && strcmp(argv[1], "server") == 0) server(atoi(argv[2]), argv[3], atoll(argv[4]));
    else if (argc >= 5 && strcmp(argv[1], "client") == 0) client(atoi(argv[2]), argv[3], atoll(argv[4]));
    else if (argc >= 4) http(argv[2], argv[3]);
    WSACleanup();
    return 0;
}
