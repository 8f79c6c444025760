#pragma once
// Work that reads a whole file beside the window (the strip's density scan,
// Find): one job at a time on a thread of its own at low priority. A job
// checks its cancel flag between reads; starting another cancels the one
// that runs and waits for its end. Progress and the result come back on the
// holder's thread, and only those of the latest job: what an older job
// still reports is dropped.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class MapJob : public QObject {
public:
    explicit MapJob(QObject *parent = nullptr) : QObject(parent) {}
    ~MapJob() override { stop(); }
    MapJob(const MapJob &) = delete;
    MapJob &operator=(const MapJob &) = delete;

    // Runs `work(cancel, progress)` (progress in per mille) and hands its
    // result to `done`; `progress` hears the per mille on the way.
    template <typename Work, typename Progress, typename Done>
    void start(Work work, Progress progress, Done done)
    {
        stop();
        const int generation = generation_;
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        thread_ = QThread::create([this, generation, cancel = cancel_, work = std::move(work), progress, done] {
            const std::function<void(int)> report = [this, generation, progress](int permille) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, progress, permille] {
                        if (generation == generation_)
                            progress(permille);
                    },
                    Qt::QueuedConnection);
            };
            auto result = work(*cancel, report);
            QMetaObject::invokeMethod(
                this,
                [this, generation, done, result = std::move(result)]() mutable {
                    if (generation == generation_)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
        thread_->start(QThread::LowPriority);
    }
    // Asks the job to end at its next read; its result still comes, marked
    // as cancelled by the work.
    void cancel()
    {
        if (cancel_)
            cancel_->store(true);
    }
    // Cancels the job, waits for its end and drops what it still reports.
    void stop()
    {
        cancel();
        if (thread_) {
            thread_->wait();
            delete thread_; // made by QThread::create without a parent
            thread_ = nullptr;
        }
        ++generation_;
    }
    bool running() const { return thread_ && thread_->isRunning(); }

private:
    QThread *thread_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    int generation_ = 0;
};
