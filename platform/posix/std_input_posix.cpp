// The standard-input reader on POSIX: a thread reading a duplicate of descriptor 0.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/std_input.h"

namespace wisp::platform {

namespace {

struct Reader {
    int input = -1;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    ByteString pending;
    bool ended = false;
    bool released = false;  // the end was reported: the input is closed
};

Reader* reader = nullptr;  // kept after the end (the thread may still be unlocking it)

void* read_input(void* param) {
    auto* r = static_cast<Reader*>(param);
    char chunk[4096];
    for (;;) {
        ssize_t got = read(r->input, chunk, sizeof chunk);
        pthread_mutex_lock(&r->lock);
        if (got > 0) r->pending.append(chunk, int32_t(got));
        else r->ended = true;
        bool done = r->ended;
        pthread_mutex_unlock(&r->lock);
        if (done) return nullptr;
    }
}

}  // namespace

bool std_input_start() {
    if (fcntl(0, F_GETFD) < 0) return false;
    int copy = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return false;
    auto* r = new Reader;
    r->input = copy;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, read_input, r) != 0) {
        close(copy);
        delete r;
        return false;
    }
    pthread_detach(thread);
    reader = r;
    return true;
}

StdInput std_input_take(ByteString& out, bool peek) {
    if (!reader || reader->released) return StdInput::Missing;
    pthread_mutex_lock(&reader->lock);
    bool finished = reader->ended && reader->pending.empty();
    out.append(reader->pending);
    if (!peek) reader->pending.clear();
    pthread_mutex_unlock(&reader->lock);
    if (!finished) return StdInput::Open;
    close(reader->input);  // the thread reads no more; the record stays, it may still unlock
    reader->released = true;
    return StdInput::Ended;
}

}  // namespace wisp::platform
