#include "app/BackgroundWork.h"

#include "base/Procedure.h"

namespace calvenor {

namespace {

// Where a failure that escaped every step is placed when no step had begun: the tasks of this
// worker walk folders, so at the walk's first step.
constexpr int kFirstWalkStep = 100;

}  // namespace

BackgroundWork::BackgroundWork(QObject* ui_context, Window window)
    : bridge_(ui_context), window_(std::move(window)), thread_([this] { Work(); }) {}

BackgroundWork::~BackgroundWork() { Stop(); }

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
  bridge_.Shut();
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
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
      // A task's own steps report their failures; one that escapes them is reported here.
      RunWithBackstop(*this,
                      StepLocation{QString::fromLatin1(location::kFolderWalk), kFirstWalkStep},
                      [&] { queued.task(*this, [this](const QString& path) { AddPath(path); }); });
    } catch (const Cancelled&) {
      return;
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
