#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace feedback {

// Jobs from many threads, handled in batches by writer threads (group
// commit): a writer takes whatever is waiting, up to a cap, and each job's
// thread goes on only once the writer is done with the batch holding it. The
// stores commit a batch, with a full sync, before they are done with it.
template <typename Job>
class BatchQueue {
public:
    explicit BatchQueue(std::size_t batchLimit) : maxBatch(batchLimit ? batchLimit : 1) {}
    BatchQueue(const BatchQueue&) = delete;
    BatchQueue& operator=(const BatchQueue&) = delete;

    // Queues `job` and blocks until a writer has handled it; false, with
    // `job` untouched, once the queue is stopping.
    bool Run(Job& job) {
        Entry entry{&job, {}, {}};
        std::future<void> done = entry.done.get_future();
        {
            std::lock_guard lock(queueLock);
            if (stopping) return false;
            queue.push_back(&entry);
        }
        queueReady.notify_one();
        done.wait();
        return true;
    }

    // Queues `job`; the writer calls `then` once done with it. False, with
    // nothing called, once stopping.
    bool Post(Job& job, std::function<void()> then) {
        auto* entry = new Entry{&job, {}, std::move(then)};
        {
            std::lock_guard lock(queueLock);
            if (stopping) {
                delete entry;
                return false;
            }
            queue.push_back(entry);
        }
        queueReady.notify_one();
        return true;
    }

    // A writer thread's loop: hands each batch to `handle`; once stopping,
    // returns when nothing is left waiting.
    template <typename Handle>
    void Serve(Handle&& handle) {
        // No waiting for company: whatever arrived during the last commit's
        // sync goes into the next one, so a lone client never waits for others.
        for (;;) {
            std::vector<Entry*> taken;
            {
                std::unique_lock lock(queueLock);
                queueReady.wait(lock, [this] { return stopping || !queue.empty(); });
                if (queue.empty()) return;
                while (!queue.empty() && taken.size() < maxBatch) {
                    taken.push_back(queue.front());
                    queue.pop_front();
                }
            }
            std::vector<Job*> batch;
            batch.reserve(taken.size());
            for (Entry* entry : taken) batch.push_back(entry->job);
            handle(batch);
            for (Entry* entry : taken) {
                if (entry->then) {
                    auto then = std::move(entry->then);
                    delete entry;
                    then();
                } else {
                    entry->done.set_value();
                }
            }
        }
    }

    // Refuses new jobs; the writers still handle those already queued.
    void Stop() {
        {
            std::lock_guard lock(queueLock);
            stopping = true;
        }
        queueReady.notify_all();
    }

private:
    struct Entry {
        Job* job;
        std::promise<void> done;
        std::function<void()> then;
    };

    std::size_t maxBatch;
    std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<Entry*> queue;
    bool stopping = false;
};

// A store's Add: the job waits in the queue until a writer has done its
// batch; `failed` when the queue is stopping.
template <typename Job, typename Outcome>
Outcome RunAdd(BatchQueue<Job>& queue, const std::optional<std::string>& key, const std::string& record,
               const std::string& receivedAt, Outcome failed) {
    Job job(key, record, receivedAt);
    if (!queue.Run(job)) return failed;
    return job.outcome;
}

// A store's Add without waiting: the job is made from copies of the
// arguments (the caller's may be gone before a writer takes it), and
// `then` gets its outcome once the batch holding it is done, or `failed`
// at once when the queue is stopping.
template <typename Job, typename Outcome>
void PostAdd(BatchQueue<Job>& queue, const std::optional<std::string>& key, const std::string& record,
             const std::string& receivedAt, std::function<void(Outcome)> then, Outcome failed) {
    struct Owned {
        std::optional<std::string> key;
        std::string record, receivedAt;
    };
    auto owned = std::make_shared<Owned>(Owned{key, record, receivedAt});
    auto job = std::make_shared<Job>(owned->key, owned->record, owned->receivedAt);
    auto done = std::make_shared<std::function<void(Outcome)>>(std::move(then));
    if (!queue.Post(*job, [owned, job, done] { (*done)(job->outcome); })) (*done)(failed);
}

} // namespace feedback
