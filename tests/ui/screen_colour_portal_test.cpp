// Screen colour picking through the desktop portal: each channel from the
// portal's 0..1 to 0..255; the portal's Response signal read as it arrives
// over a real D-Bus connection (a private peer-to-peer one, no bus daemon
// needed), well formed or not; and the chooser's Pick Screen Color on
// Wayland when there is no bus to reach a portal on.
#include "Main.h"
#include "ScreenColourPortal.h"

#include <QColorDialog>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

using tintwell::ScreenColourPortal;
using Kind = ScreenColourPortal::Result::Kind;

namespace {

// A (ddd) or (dd) structure, as a portal puts a colour into its results.
QVariant numbers(std::initializer_list<double> values) {
  // What is streamed between begin and end becomes one D-Bus structure whose signature grows with
  // each value: three doubles give (ddd), two give (dd). So the same helper builds the well-formed
  // colour and those of the wrong length.
  QDBusArgument structure;
  structure.beginStructure();
  for (double v : values)
    structure << v;
  structure.endStructure();
  return QVariant::fromValue(structure);
}

// The right number of members but of type int, signature (iii). The row that uses it holds 128,
// 26, 230, the very colour of the good row, so the type alone is what gets it refused.
QVariant integers(std::initializer_list<int> values) {
  QDBusArgument structure;
  structure.beginStructure();
  for (int v : values)
    structure << v;
  structure.endStructure();
  return QVariant::fromValue(structure);
}

QVariantMap colour(const QVariant &value) {
  return {{QStringLiteral("color"), value}};
}

// The receiving end subscribes to this path and roundTrip sends from it. If the two differed, the
// signal would match no subscription and roundTrip would run into its timeout.
const char *const kRequestPath = "/org/freedesktop/portal/desktop/request/1_1/tintwell1";

} // namespace

// Two ends of a private D-Bus connection: what one end sends as a Response
// signal, the other receives as any client does.
class Wire : public QObject {
  Q_OBJECT
public:
  // With unix:tmpdir= the D-Bus library makes up a fresh socket name in that directory, so test
  // programs running side by side do not meet on one address.
  QDBusServer server{QStringLiteral("unix:tmpdir=") + QDir::tempPath()};
  // Both ends are optional because a QDBusConnection cannot be made without a name. This one stays
  // empty until the server announces the client.
  std::optional<QDBusConnection> portalEnd;
  std::optional<QDBusConnection> clientEnd;
  QList<QDBusMessage> received;

  // Must succeed before roundTrip, which uses portalEnd unchecked. The handler is connected before
  // the client dials in, so that the server's announcement cannot be missed.
  bool open() {
    connect(&server, &QDBusServer::newConnection, this,
            [this](const QDBusConnection &c) { portalEnd = c; });
    // QtDBus keeps connections by name for the whole process. Each data row makes its own Wire
    // under this same name, which works because the destructor gives the name up.
    clientEnd = QDBusConnection::connectToPeer(server.address(), QStringLiteral("client"));
    if (!clientEnd->isConnected()) return false;
    // The server accepts the client from the event loop, so events have to run here; a plain check
    // would find portalEnd still empty.
    if (!QTest::qWaitFor([this] { return portalEnd.has_value(); })) return false;
    // The service is empty since a peer connection has no bus to give out names. The slot takes
    // the whole message, so a signal is delivered whatever its argument types are, which the
    // malformed rows depend on.
    return clientEnd->connect(QString(), QLatin1String(kRequestPath),
                              QStringLiteral("org.freedesktop.portal.Request"),
                              QStringLiteral("Response"), this, SLOT(take(QDBusMessage)));
  }
  ~Wire() override {
    if (clientEnd) QDBusConnection::disconnectFromPeer(clientEnd->name());
  }

  // The Response signal with these arguments, as the client receives it.
  std::optional<QDBusMessage> roundTrip(const QVariantList &arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kRequestPath), QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    signal.setArguments(arguments);
    // Waiting for the list to grow past this size, not just to be non-empty, keeps a second call
    // on the same Wire from returning the first call's message.
    const qsizetype before = received.size();
    if (!portalEnd->send(signal)) return std::nullopt;
    if (!QTest::qWaitFor([&] { return received.size() > before; })) return std::nullopt;
    return received.constLast();
  }

public slots:
  void take(const QDBusMessage &message) { received << message; }
};

class ScreenColourPortalTest : public QObject {
  Q_OBJECT
private slots:
  void channel_data();
  void channel();
  void response_data();
  void response();
  void chooserWithoutBus_data();
  void chooserWithoutBus();
};

// The number in brackets in a row's name is the value times 255, before rounding.
void ScreenColourPortalTest::channel_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("expected");
  const double inf = std::numeric_limits<double>::infinity();
  QTest::newRow("0") << 0.0 << 0;
  QTest::newRow("1") << 1.0 << 255;
  // Rounded to the nearest, where cutting down would give one less.
  QTest::newRow("0.5 (127.5)") << 0.5 << 128;
  QTest::newRow("0.1 (25.5)") << 0.1 << 26;
  QTest::newRow("0.9 (229.5)") << 0.9 << 230;
  QTest::newRow("0.002 (0.51)") << 0.002 << 1;
  QTest::newRow("0.998 (254.49)") << 0.998 << 254;
  QTest::newRow("0.001 (0.255)") << 0.001 << 0;
  // A level divided by 255 has to come back as that level, even if the product lands a hair below
  // the whole number in floating point.
  QTest::newRow("1/255") << 1.0 / 255 << 1;
  QTest::newRow("254/255") << 254.0 / 255 << 254;
  // Outside 0..1: clamped.
  QTest::newRow("below 0") << -0.2 << 0;
  QTest::newRow("above 1") << 1.7 << 255;
  // Times 255 this is far beyond the range of int, where a conversion has no defined result, so
  // clamping has to come before it.
  QTest::newRow("huge") << 1e300 << 255;
  QTest::newRow("infinite") << inf << 255;
  QTest::newRow("minus infinite") << -inf << 0;
  // NaN compares false with both bounds, so a plain clamp would hand it on unchanged; it needs a
  // case of its own.
  QTest::newRow("NaN") << std::nan("") << 0;
}

void ScreenColourPortalTest::channel() {
  QFETCH(double, value);
  QFETCH(int, expected);
  QCOMPARE(ScreenColourPortal::channel(value), expected);
}

// The arguments are the portal's two: a response code of type u and a map of results. A row
// differs from the good one in the code, the map or the number and types of arguments.
void ScreenColourPortalTest::response_data() {
  QTest::addColumn<QVariantList>("arguments");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("colour");  // for Picked: #rrggbb
  QTest::addColumn<QString>("problem"); // for Failed: a part of the problem told
  const double nan = std::nan("");
  const auto picked = int(Kind::Picked), cancelled = int(Kind::Cancelled),
             failed = int(Kind::Failed);

  // 0.5 is 127.5, rounded to 128 or 80 in hex; 0.1 is 25.5, so 26 or 1a; 0.9 is 229.5, so 230 or
  // e6.
  QTest::newRow("picked") << QVariantList{0u, colour(numbers({0.5, 0.1, 0.9}))} << picked
                          << "#801ae6"
                          << "";
  QTest::newRow("picked, more results")
      << QVariantList{0u, QVariantMap{{QStringLiteral("color"), numbers({1, 0, 0.2})},
                                      {QStringLiteral("other"), QStringLiteral("x")}}}
      << picked << "#ff0033"
      << "";
  QTest::newRow("picked outside 0..1")
      << QVariantList{0u, colour(numbers({-0.5, 1.5, 0.5}))} << picked << "#00ff80"
      << "";
  QTest::newRow("cancelled") << QVariantList{1u, QVariantMap()} << cancelled << ""
                             << "";
  // The code decides before the results are looked at: a valid colour does not turn a cancelled
  // pick into a picked one.
  QTest::newRow("cancelled, with a colour")
      << QVariantList{1u, colour(numbers({0.5, 0.5, 0.5}))} << cancelled << ""
      << "";
  QTest::newRow("other error") << QVariantList{2u, QVariantMap()} << failed << ""
                               << "the portal answered 2";
  QTest::newRow("unknown code") << QVariantList{7u, colour(numbers({0.5, 0.5, 0.5}))} << failed
                                << ""
                                << "the portal answered 7";
  QTest::newRow("no colour") << QVariantList{0u, QVariantMap()} << failed << ""
                             << "holds no colour";
  QTest::newRow("two numbers") << QVariantList{0u, colour(numbers({0.5, 0.5}))} << failed << ""
                               << "the form (dd)";
  QTest::newRow("four numbers") << QVariantList{0u, colour(numbers({0.5, 0.5, 0.5, 1}))} << failed
                                << ""
                                << "the form (dddd)";
  QTest::newRow("integers") << QVariantList{0u, colour(integers({128, 26, 230}))} << failed << ""
                            << "the form (iii)";
  QTest::newRow("a name") << QVariantList{0u, colour(QStringLiteral("#801ae6"))} << failed << ""
                          << "the colour is a QString";
  // Here NaN is refused, although channel() on its own would make it 0: a broken answer must not
  // pass for a colour without red.
  QTest::newRow("not a number") << QVariantList{0u, colour(numbers({nan, 0.5, 0.5}))} << failed
                                << ""
                                << "the colour is (nan";
  QTest::newRow("no results") << QVariantList{0u} << failed << ""
                              << "the form u";
  // A plain 0 is an int in C++ and travels as i, where the good rows' 0u travels as u. The colour
  // is valid, so the code's type alone fails it.
  QTest::newRow("signed code") << QVariantList{0, colour(numbers({0.5, 0.1, 0.9}))} << failed << ""
                               << "the form ia{sv}";
  QTest::newRow("nothing") << QVariantList{} << failed << ""
                           << "the form ";
}

void ScreenColourPortalTest::response() {
  QFETCH(QVariantList, arguments);
  QFETCH(int, kind);
  QFETCH(QString, colour);
  QFETCH(QString, problem);
  Wire wire;
  QVERIFY2(wire.open(), "no private D-Bus connection");
  const std::optional<QDBusMessage> message = wire.roundTrip(arguments);
  QVERIFY2(message, "the Response signal did not arrive");

  const ScreenColourPortal::Result result = ScreenColourPortal::readResponse(*message);
  QCOMPARE(int(result.kind), kind);
  // The kinds are equal by now, so each row has its own expectation checked: the colour for
  // Picked, the problem for Failed, neither for Cancelled.
  if (result.kind == Kind::Picked) QCOMPARE(result.colour.name(), colour);
  if (result.kind == Kind::Failed)
    QVERIFY2(result.problem.contains(problem), qPrintable(result.problem));
}

// The platform is handed over as a string, so both rows run on whatever platform the test itself
// uses.
void ScreenColourPortalTest::chooserWithoutBus_data() {
  QTest::addColumn<QString>("platform");
  QTest::addColumn<bool>("pickerShown");
  QTest::newRow("wayland") << "wayland" << false;
  QTest::newRow("xcb") << "xcb" << true;
}

// No session bus: nothing is offered, the button stays hidden on Wayland, and
// a press on it all the same (its shortcut, a script) leaves the chooser as
// it was, never starting Qt's own picker. X11 keeps Qt's picker.
void ScreenColourPortalTest::chooserWithoutBus() {
  QFETCH(QString, platform);
  QFETCH(bool, pickerShown);
  // No socket exists at this path, so the connection is dead even on a desktop that has a session
  // bus of its own.
  const QDBusConnection noBus = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/tintwell-test-bus"), QStringLiteral("no bus"));
  QVERIFY(!noBus.isConnected());
  ScreenColourPortal portal(noBus);
  // The spy has to be there before checkOffer: without a bus the answer is given during the call,
  // and the count is compared right after it with no waiting.
  QSignalSpy offers(&portal, &ScreenColourPortal::offerKnown);
  portal.checkOffer();
  QCOMPARE(offers.size(), 1);
  QCOMPARE(offers.at(0).at(0).toBool(), false);

  QColorDialog chooser;
  chooser.setOptions(QColorDialog::DontUseNativeDialog);
  chooser.setCurrentColor(QColor(0x12, 0x34, 0x56));
  tintwell::fitColourChooserToPlatform(chooser, platform, &portal);
  auto *picker = chooser.findChild<QPushButton *>(QStringLiteral("PickScreenColour"));
  QVERIFY(picker);
  // The chooser is never shown, so isVisible() would be false in both rows. isHidden() tells
  // whether the button itself was hidden.
  QCOMPARE(!picker->isHidden(), pickerShown);
  if (pickerShown) return; // Qt's own picker, which grabs the screen: not started here

  QSignalSpy ends(&portal, &ScreenColourPortal::pickEnded);
  // Has to stand before the click. It also makes the warning compulsory: an announced message that
  // does not come fails the test.
  QTest::ignoreMessage(QtWarningMsg, "picking a screen colour failed: no session bus");
  picker->click();
  QCOMPARE(ends.size(), 1);
  const auto result = ends.at(0).at(0).value<ScreenColourPortal::Result>();
  QCOMPARE(int(result.kind), int(Kind::Failed));
  QCOMPARE(chooser.currentColor(), QColor(0x12, 0x34, 0x56));
  QVERIFY(picker->isEnabled());
  QVERIFY(!portal.picking());
  // Qt's own picker grabs mouse and keyboard while it runs, so two null grabbers show that it did
  // not start.
  QCOMPARE(QWidget::mouseGrabber(), nullptr);
  QCOMPARE(QWidget::keyboardGrabber(), nullptr);
}

QTEST_MAIN(ScreenColourPortalTest)
#include "screen_colour_portal_test.moc"
