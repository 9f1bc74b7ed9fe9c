// Registry of shutdown callbacks and their delivery.
#include "servers/shutdown_callbacks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "velquor34_api.h"

namespace vq34 {

namespace {

// Callbacks queued to one thread; shared between the thread and its
// registrations so that a thread that ends simply drops its queue.
struct Mailbox {
    // Shared through shared_ptr by the owning thread and by every registration bound to it, so the
    // object stays valid after the thread ends; the lock guards alive and queued.
    std::mutex lock;
    bool alive = true;
    std::vector<std::pair<DA_SHUTDOWN_CALLBACK, int32_t>> queued;
    // Set under the lock when a notice is queued and cleared with the swap in delivery, so a
    // thread with nothing queued checks it without taking the lock.
    std::atomic<bool> any{false};
};

thread_local bool t_has_mailbox = false;  // trivially destructible: safe to read at any time

// Thread-local owner of the thread's mailbox: at thread exit its destructor marks the mailbox dead
// and empties it, so notices for registrations bound to an ended thread are dropped, while the
// shared pointers those registrations hold keep the Mailbox itself valid.
struct ThreadMailbox {
    std::shared_ptr<Mailbox> box;
    ~ThreadMailbox() {
        t_has_mailbox = false;
        if (!box) return;
        std::lock_guard<std::mutex> g(box->lock);
        box->alive = false;
        box->queued.clear();
    }
};

thread_local ThreadMailbox t_mailbox;

// A run marks every existing registration pending first, then claims them one at a time, moving
// each to done before it is delivered.
enum { kNew = 0, kPendingDelivery = 1, kDone = 2 };

struct Registration {
    DA_SHUTDOWN_CALLBACK function = nullptr;
    int32_t context = 0;
    std::shared_ptr<Mailbox> thread;  // null: bound to no thread
    int state = kNew;
};

struct Registry {
    std::mutex lock;  // never held while a callback runs
    std::vector<std::shared_ptr<Registration>> list;  // front = newest
};

Registry& registry() {
    // Allocated once and never deleted, so the registry is still usable at exit.
    static Registry* r = new Registry;
    return *r;
}

std::shared_ptr<Mailbox> my_mailbox() {
    if (!t_mailbox.box) {
        t_mailbox.box = std::make_shared<Mailbox>();
        t_has_mailbox = true;
    }
    return t_mailbox.box;
}

void call_guarded(DA_SHUTDOWN_CALLBACK f, int32_t index) {
    try {
        f(index);
    } catch (...) {
    }
}

}  // namespace

void shutdown_callbacks_run(int16_t server_index) {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> g(r.lock);
        // Only registrations present now become pending; one added while the run delivers stays
        // kNew and is not delivered by this run.
        for (auto& reg : r.list) reg->state = kPendingDelivery;
    }
    // One registration is claimed per pass under the lock and delivered with the lock released, so
    // a callback may register or count without deadlocking on the registry lock.
    for (;;) {
        std::shared_ptr<Registration> next;
        {
            std::lock_guard<std::mutex> g(r.lock);
            for (auto& reg : r.list)
                if (reg->state == kPendingDelivery) {
                    reg->state = kDone;
                    next = reg;
                    break;
                }
        }
        if (!next) break;
        // A registration with a null function is claimed but nothing is called.
        if (!next->function) continue;
        if (next->thread) {
            Mailbox& m = *next->thread;
            std::lock_guard<std::mutex> g(m.lock);
            // A dead mailbox means the registering thread has ended, so the notice is dropped.
            if (m.alive) {
                m.queued.emplace_back(next->function, server_index);
                m.any.store(true, std::memory_order_release);
            }
        } else {
            call_guarded(next->function, server_index);
        }
    }
}

void shutdown_callbacks_deliver_queued() {
    if (!t_has_mailbox || !t_mailbox.box) return;
    Mailbox& m = *t_mailbox.box;
    if (!m.any.load(std::memory_order_acquire)) return;
    std::vector<std::pair<DA_SHUTDOWN_CALLBACK, int32_t>> todo;
    {
        std::lock_guard<std::mutex> g(m.lock);
        // Swapping the queue out lets the callbacks run without the mailbox lock, so another run
        // can queue more notices while these execute.
        todo.swap(m.queued);
        m.any.store(false, std::memory_order_release);
    }
    for (auto& [f, index] : todo) call_guarded(f, index);
}

void shutdown_callbacks_discard() {
    Registry& r = registry();
    // The list is moved out under the lock and freed when old leaves scope, after the lock is
    // released.
    std::vector<std::shared_ptr<Registration>> old;
    {
        std::lock_guard<std::mutex> g(r.lock);
        old.swap(r.list);
    }
}

int shutdown_callbacks_count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return static_cast<int>(r.list.size());
}

}  // namespace vq34

extern "C" VQ34_API void Velquor34RegisterShutdownCallback(int32_t bound, DA_SHUTDOWN_CALLBACK callback,
                                                           int32_t context) {
    try {
        auto reg = std::make_shared<vq34::Registration>();
        reg->function = callback;
        reg->context = context;
        if (bound) reg->thread = vq34::my_mailbox();
        vq34::Registry& r = vq34::registry();
        std::lock_guard<std::mutex> g(r.lock);
        // Inserted at the front, so a run delivers the newest registration first.
        r.list.insert(r.list.begin(), std::move(reg));
    } catch (...) {
        // out of memory: the registration is dropped
    }
}
