#include "PictureLoader.h"

#include <QMetaObject>

#include <sys/resource.h>
#include <unistd.h>

namespace tintwell {

PictureLoader::PictureLoader(QObject *parent) : QObject(parent) {}

PictureLoader::~PictureLoader() {
  {
    const std::lock_guard lock(mutex_);
    waiting_.reset();
    running_.request_stop();
  }
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

void PictureLoader::load(const QString &path, qreal devicePixelRatio) {
  const quint64 id = ++newest_;
  {
    const std::lock_guard lock(mutex_);
    waiting_ = Request{id, path, devicePixelRatio};
    running_.request_stop();
  }
  // The thread starts with the first load, so a window that never loads a picture costs none.
  if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token quit) { run(quit); });
  wake_.notify_one();
  setBusy(true);
}

void PictureLoader::cancel() {
  ++newest_;
  {
    const std::lock_guard lock(mutex_);
    waiting_.reset();
    running_.request_stop();
  }
  setBusy(false);
}

void PictureLoader::run(std::stop_token quit) {
  // Decoding yields to the window: on a busy machine the UI thread gets the processor first
  // (the metafile helper, started from here, inherits this).
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wake_.wait(lock, quit, [this] { return waiting_.has_value(); })) return;
    const Request request = *std::exchange(waiting_, std::nullopt);
    std::stop_source stop;
    running_ = stop;
    lock.unlock();
    pictures::LoadResult result =
        pictures::loadPicture(request.path, request.ratio, stop.get_token());
    lock.lock();
    running_ = std::stop_source(std::nostopstate);
    // Given up while it ran: nobody wants the result. The loader's own thread checks again
    // on delivery, since a newer request may come while the result is on its way.
    if (stop.stop_requested()) continue;
    QMetaObject::invokeMethod(
        this,
        [this, id = request.id, path = request.path, result = std::move(result)] {
          deliver(id, path, result);
        },
        Qt::QueuedConnection);
  }
}

void PictureLoader::deliver(quint64 id, const QString &path, const pictures::LoadResult &result) {
  if (id != newest_) return;
  setBusy(false);
  emit loaded(path, result);
}

void PictureLoader::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  emit busyChanged(busy);
}

void showBusyCursor(const PictureLoader &loader, QWidget &widget) {
  QObject::connect(&loader, &PictureLoader::busyChanged, &widget, [&widget](bool busy) {
    if (busy)
      widget.setCursor(Qt::BusyCursor);
    else
      widget.unsetCursor();
  });
}

} // namespace tintwell
