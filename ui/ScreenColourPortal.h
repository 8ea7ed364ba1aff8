// Picking a colour off the screen through the desktop portal
// (org.freedesktop.portal.Screenshot.PickColor), the way a Wayland program
// can: the desktop lets the user point at a pixel and hands back its colour.
//
// Every call is asynchronous: the program never waits on the bus, and a bus
// that is missing, a portal that fails or answers nonsense ends a pick without
// a colour (with a warning in the log) instead of ending the program.
#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace tintwell {

class ScreenColourPortal : public QObject {
  Q_OBJECT
public:
  enum class Offer { Unknown, Offered, NotOffered };

  // Works on `bus`, normally the session bus.
  explicit ScreenColourPortal(const QDBusConnection &bus, QObject *parent = nullptr);
  ~ScreenColourPortal() override;

  // Asks, without waiting, whether the desktop offers colour picking (a
  // Screenshot portal of version 2 or later); offerKnown() tells the answer.
  void checkOffer();
  Offer offer() const { return offer_; }

  // Starts a pick; pickEnded() tells how it went. Does nothing while a pick runs.
  void pick();
  // Gives up the running pick, if any: the portal is asked to close it and
  // whatever it answers later is ignored. No pickEnded().
  void abandonPick();
  bool picking() const { return picking_; }

  // How a pick ended: with a colour, cancelled by the user, or failed.
  struct Result {
    enum class Kind { Picked, Cancelled, Failed } kind = Kind::Failed;
    QColor colour;   // for Picked
    QString problem; // for Failed: what went wrong, for the log
  };

  // What a Request's Response signal says (response code 0 success, 1
  // cancelled, 2 other; results holding "color" as three doubles 0..1).
  static Result readResponse(const QDBusMessage &response);
  // One channel from the portal's 0..1 to 0..255: rounded to the nearest, clamped.
  static int channel(double value);

signals:
  void offerKnown(bool offered);
  void pickEnded(const tintwell::ScreenColourPortal::Result &result);

private slots:
  void onResponse(const QDBusMessage &response);

private:
  void listenAt(const QString &requestPath);
  void stopListening();
  void finish(const Result &result);

  QDBusConnection bus_;
  Offer offer_ = Offer::Unknown;
  bool picking_ = false;
  // Each pick has its own number; answers to an older one are ignored.
  quint64 pickNumber_ = 0;
  QString requestPath_;
  QDBusServiceWatcher *portalWatcher_ = nullptr;
};

} // namespace tintwell
