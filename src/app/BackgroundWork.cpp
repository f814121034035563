#include "app/BackgroundWork.h"

namespace calvenor {

namespace {

// Where a failure that escaped every step is placed when no step had begun: the tasks of this
// worker walk folders, so at the walk's first step.
constexpr int kFirstWalkStep = 100;

}  // namespace

BackgroundWork::BackgroundWork(QObject* ui_context, Window window)
    : window_(std::move(window)), worker_(ui_context) {}

BackgroundWork::~BackgroundWork() { Stop(); }

void BackgroundWork::Run(Task task, std::function<void()> done) {
  const bool queued =
      worker_.Queue([this, task = std::move(task), done = std::move(done)]() mutable {
        RunTask(task, std::move(done));
      });
  if (queued) ++unfinished_;
}

void BackgroundWork::Stop() {
  worker_.Stop();
  unfinished_ = 0;
}

void BackgroundWork::RunTask(const Task& task, std::function<void()> done) {
  // A task's own steps report their failures; one that escapes them is reported here.
  const WindowWorker::Ending ending = WindowWorker::RunReported(
      *this,
      StepLocation{.location_tag = QString::fromLatin1(location::kFolderWalk),
                   .step = kFirstWalkStep},
      [&] { task(*this, [this](const QString& path) { AddPath(path); }); });
  if (ending == WindowWorker::Ending::kCancelled) return;
  // Posted after every batch of this task's paths, so it runs once they are all in the list.
  worker_.Post([this, done = std::move(done)] {
    FlushPaths();
    --unfinished_;
    if (done) done();
  });
}

void BackgroundWork::AddPath(const QString& path) {
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    found_.append(path);
    post = !flush_pending_;
    flush_pending_ = true;
  }
  if (post) worker_.Post([this] { FlushPaths(); });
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
  worker_.bridge().Call([this, report] {
    FlushPaths();
    window_.show_error(report);
  });
}

}  // namespace calvenor
