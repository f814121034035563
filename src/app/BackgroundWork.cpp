#include "app/BackgroundWork.h"

namespace calvenor {

BackgroundWork::BackgroundWork(UiBridge& bridge, Window window)
    : bridge_(bridge), window_(std::move(window)) {
  thread_ = QThread::create([this] { Work(); });
  thread_->start();
}

BackgroundWork::~BackgroundWork() {
  Stop();
  delete thread_;
}

void BackgroundWork::Run(Task task, std::function<void()> done) {
  if (stopped_) return;
  ++unfinished_;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Queued{std::move(task), std::move(done)});
  }
  wake_.notify_all();
}

void BackgroundWork::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  thread_->wait();
  unfinished_ = 0;
}

void BackgroundWork::Work() {
  for (;;) {
    Queued queued;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      queued = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      queued.task(*this, [this](const QString& path) { AddPath(path); });
    } catch (const Cancelled&) {
      return;
    } catch (const std::exception& failure) {
      // A task's own steps report their failures; one that escapes them is reported here.
      ReportError(ErrorReport{QString::fromStdString(failure.what()),
                              QString::fromLatin1(location::kFolderWalk), 0});
    }
    // Posted after every batch of this task's paths, so it runs once they are all in the list.
    bridge_.Post([this, done = std::move(queued.done)] {
      FlushPaths();
      --unfinished_;
      if (done) done();
    });
  }
}

void BackgroundWork::AddPath(const QString& path) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    found_.append(path);
    post = !flush_pending_;
    flush_pending_ = true;
  }
  if (post) bridge_.Post([this] { FlushPaths(); });
}

void BackgroundWork::FlushPaths() {
  QStringList paths;
  {
    std::lock_guard lock(mutex_);
    paths.swap(found_);
    flush_pending_ = false;
  }
  if (!paths.isEmpty()) window_.append(paths);
}

void BackgroundWork::ReportError(const ErrorReport& report) {
  bridge_.Call([this, report] {
    FlushPaths();
    window_.show_error(report);
  });
}

}  // namespace calvenor
