// Loads picture files on a worker thread, so that the window keeps repainting
// and answering while a picture helper decodes a large photo or renders a
// metafile. The newest request wins: a new one supersedes the one before, whose
// helper is killed at once. Results arrive in the event loop of the thread that
// owns the loader.
#pragma once

#include "Picture.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace tintwell {

class PictureLoader : public QObject {
  Q_OBJECT
public:
  explicit PictureLoader(QObject *parent = nullptr);
  // Stops the running load and waits for the worker to end.
  ~PictureLoader() override;

  // Starts loading path; whatever was asked for before is given up.
  void load(const QString &path, qreal devicePixelRatio);
  // Gives up the running and the waiting request; nothing is delivered for them.
  void cancel();
  // True from load() until its result is delivered or the request is given up.
  bool isBusy() const { return busy_; }

signals:
  // The newest request's result; earlier requests never report.
  void loaded(const QString &path, const tintwell::pictures::LoadResult &result);
  void busyChanged(bool busy);

private:
  struct Request {
    quint64 id = 0;
    QString path;
    qreal ratio = 1.0;
  };
  void run(std::stop_token quit);
  void deliver(quint64 id, const QString &path, const pictures::LoadResult &result);
  void setBusy(bool busy);

  // Owned by the loader's thread.
  quint64 newest_ = 0;
  bool busy_ = false;

  // Shared with the worker.
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<Request> waiting_;
  std::stop_source running_{std::nostopstate};

  std::jthread worker_; // last: ends before the members it uses
};

// Shows the busy cursor over widget while the loader works.
void showBusyCursor(const PictureLoader &loader, QWidget &widget);

} // namespace tintwell
