/*
 * Asks the desktop portal over D-Bus for the colour of a point on the screen. checkOffer() finds
 * out whether the portal can do it and reports through offerKnown. pick() starts a request, whose
 * answer comes later as a Response signal, passes through onResponse() and readResponse(), and
 * leaves through finish() as pickEnded. One pick runs at a time: picking_ says whether it is open,
 * requestPath_ where its answer is awaited, and pickNumber_ tells its replies from those of
 * earlier picks.
 */
#include "ScreenColourPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QVariantMap>

#include <cmath>

namespace tintwell {

namespace {

// Debug messages stay off unless a logging rule turns them on; failed picks are logged as warnings
// and show by default.
Q_LOGGING_CATEGORY(lcPortal, "tintwell.portal", QtWarningMsg)

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
// Also the root of the request paths that pick() puts together.
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal answers method calls at once (the user's part comes later, in the
// Response signal); a portal that takes longer than this is taken as broken.
constexpr int kCallTimeoutMs = 5000;

ScreenColourPortal::Result failed(const QString &problem) {
  return {ScreenColourPortal::Result::Kind::Failed, {}, problem};
}

// A D-Bus error always has a name, but its message may be empty.
QString errorText(const QDBusMessage &reply) {
  return reply.errorMessage().isEmpty()
             ? reply.errorName()
             : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

ScreenColourPortal::ScreenColourPortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), bus_(bus) {
  if (bus_.isConnected()) {
    // A portal that leaves the bus while the user picks will never answer.
    portalWatcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(portalWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
      if (picking_) finish(failed(QStringLiteral("the portal left the bus")));
    });
  }
}

// Closes a pick still open at the portal, without emitting pickEnded.
ScreenColourPortal::~ScreenColourPortal() {
  abandonPick();
}

// Without a bus the answer is emitted before this returns, so receivers have to be connected
// beforehand. Otherwise it comes from the event loop, and an error or a timeout counts as not
// offered.
void ScreenColourPortal::checkOffer() {
  const auto settle = [this](bool offered, const QString &why) {
    offer_ = offered ? Offer::Offered : Offer::NotOffered;
    qCDebug(lcPortal, "screen colour picking %s (%s)", offered ? "offered" : "not offered",
            qPrintable(why));
    emit offerKnown(offered);
  };
  if (!bus_.isConnected()) {
    settle(false, QStringLiteral("no session bus: %1").arg(bus_.lastError().message()));
    return;
  }
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kScreenshot << QStringLiteral("version");
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [settle](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
              settle(false, errorText(reply));
              return;
            }
            // Properties.Get wraps the value in a variant. Once the signature is known to be "v",
            // there is exactly one argument and constFirst() has something to return.
            if (reply.signature() != QLatin1String("v")) {
              settle(false, QStringLiteral("version answered as %1").arg(reply.signature()));
              return;
            }
            const QVariant version = reply.arguments().constFirst().value<QDBusVariant>().variant();
            if (version.metaType() != QMetaType::fromType<uint>()) {
              settle(false, QStringLiteral("version is not a number"));
              return;
            }
            // PickColor came with version 2 of the Screenshot interface, so version 1 settles as
            // not offered.
            settle(version.toUInt() >= 2,
                   QStringLiteral("Screenshot portal version %1").arg(version.toUInt()));
          });
}

// A call while a pick is open is ignored. Failures, even a missing bus, are reported through
// pickEnded.
void ScreenColourPortal::pick() {
  if (picking_) return;
  picking_ = true;
  const quint64 number = ++pickNumber_;
  if (!bus_.isConnected()) {
    finish(failed(QStringLiteral("no session bus")));
    return;
  }
  // The portal names the request after our name on the bus and this token;
  // listening there before the call means no answer can come too early.
  const QString token = QStringLiteral("tintwell%1").arg(number);
  // The portal's rule for the path drops the leading colon and turns dots into underscores:
  // ":1.42" with pick 3 gives /org/freedesktop/portal/desktop/request/1_42/tintwell3.
  QString sender = bus_.baseService();
  if (sender.startsWith(u':')) sender.remove(0, 1);
  sender.replace(u'.', u'_');
  listenAt(QStringLiteral("%1/request/%2/%3").arg(kObject, sender, token));
  // listenAt() has no return value; when it fails it ends the pick through finish(), and picking_
  // shows that here.
  if (!picking_) return;

  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kObject, kScreenshot, QStringLiteral("PickColor"));
  // No parent window: Qt 6.4 has no handle of a Wayland window to give.
  call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
  qCDebug(lcPortal, "PickColor, request %s", qPrintable(requestPath_));
  auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, number](QDBusPendingCallWatcher *answer) {
            answer->deleteLater();
            // The reply may arrive after its pick has ended, or when a newer one is already open;
            // the number tells the second case.
            if (!picking_ || number != pickNumber_) return;
            const QDBusMessage reply = answer->reply();
            if (reply.type() != QDBusMessage::ReplyMessage) {
              finish(failed(QStringLiteral("PickColor failed: %1").arg(errorText(reply))));
              return;
            }
            if (reply.signature() != QLatin1String("o")) {
              finish(failed(QStringLiteral("PickColor answered %1, not a request's path")
                                .arg(reply.signature())));
              return;
            }
            // An older portal may ignore the token and name the request otherwise.
            const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (path != requestPath_) listenAt(path);
          });
}

// Ends the pick silently. Close has to be sent before stopListening(), which clears the path it
// goes to. Raising the number makes a PickColor reply still on its way count as stale.
void ScreenColourPortal::abandonPick() {
  if (!picking_) return;
  if (!requestPath_.isEmpty()) {
    bus_.send(
        QDBusMessage::createMethodCall(kService, requestPath_, kRequest, QStringLiteral("Close")));
  }
  stopListening();
  picking_ = false;
  ++pickNumber_;
  qCDebug(lcPortal, "pick abandoned");
}

// Moves the subscription to another path. The argument must not be requestPath_ itself, since
// stopListening() clears that before the argument is used.
void ScreenColourPortal::listenAt(const QString &requestPath) {
  stopListening();
  if (!bus_.connect(kService, requestPath, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)))) {
    finish(failed(QStringLiteral("cannot listen for the answer at %1: %2")
                      .arg(requestPath, bus_.lastError().message())));
    return;
  }
  // Set only after connecting succeeded, so a non-empty path means there is a subscription to
  // remove.
  requestPath_ = requestPath;
}

void ScreenColourPortal::stopListening() {
  if (requestPath_.isEmpty()) return;
  bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
  requestPath_.clear();
}

// Connected by name through SLOT(), so a change of name or parameter type has to be made in the
// connect and disconnect calls too; the compiler does not check them.
void ScreenColourPortal::onResponse(const QDBusMessage &response) {
  if (!picking_ || response.path() != requestPath_) return;
  finish(readResponse(response));
}

// The state is reset before the signal goes out, so that a receiver calling pick() from its slot
// is not turned away as if the old pick were still open.
void ScreenColourPortal::finish(const Result &result) {
  stopListening();
  picking_ = false;
  switch (result.kind) {
  case Result::Kind::Picked:
    qCDebug(lcPortal, "picked %s", qPrintable(result.colour.name()));
    break;
  case Result::Kind::Cancelled: qCDebug(lcPortal, "pick cancelled"); break;
  case Result::Kind::Failed:
    qCWarning(lcPortal, "picking a screen colour failed: %s", qPrintable(result.problem));
    break;
  }
  emit pickEnded(result);
}

// Checks the form of each layer before unpacking it: the whole message, the "color" entry, then
// its three doubles. Whatever does not fit becomes a Failed result naming what came instead.
ScreenColourPortal::Result ScreenColourPortal::readResponse(const QDBusMessage &response) {
  if (response.signature() != QLatin1String("ua{sv}"))
    return failed(QStringLiteral("the answer has the form %1").arg(response.signature()));
  const uint code = response.arguments().at(0).toUInt();
  if (code == 1) return {Result::Kind::Cancelled, {}, {}};
  if (code != 0) return failed(QStringLiteral("the portal answered %1").arg(code));
  // A nested map arrives still packed as a QDBusArgument; qdbus_cast unpacks it.
  const QVariantMap results = qdbus_cast<QVariantMap>(response.arguments().at(1));
  const QVariant colour = results.value(QStringLiteral("color"));
  if (!colour.isValid()) return failed(QStringLiteral("the answer holds no colour"));
  if (colour.metaType() != QMetaType::fromType<QDBusArgument>())
    return failed(
        QStringLiteral("the colour is a %1").arg(QString::fromLatin1(colour.metaType().name())));
  // The const matters: on a non-const QDBusArgument, beginStructure() and endStructure() pick the
  // overloads for writing.
  const auto fields = colour.value<QDBusArgument>();
  if (fields.currentSignature() != QLatin1String("(ddd)"))
    return failed(QStringLiteral("the colour has the form %1").arg(fields.currentSignature()));
  double r = 0, g = 0, b = 0;
  fields.beginStructure();
  fields >> r >> g >> b;
  fields.endStructure();
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
    return failed(QStringLiteral("the colour is (%1, %2, %3)").arg(r).arg(g).arg(b));
  return {Result::Kind::Picked, QColor(channel(r), channel(g), channel(b)), {}};
}

int ScreenColourPortal::channel(double value) {
  if (!(value > 0)) return 0; // NaN too
  if (value >= 1) return 255;
  return qRound(value * 255);
}

} // namespace tintwell
