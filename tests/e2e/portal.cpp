// A desktop portal of the tests' own, on the session bus it is given: the
// Screenshot interface of org.freedesktop.portal.Desktop, with its version and
// PickColor, answering every pick the same way without asking anyone.
//
//   e2e_portal [--version N] (--colour R,G,B | --cancel | --error | --malformed)
//
//   --version N     the interface's version (2 offers PickColor; 1 does not)
//   --colour R,G,B  picks this colour (three numbers 0..1, as the portal sends them)
//   --cancel        the user cancels (response 1)
//   --error         the pick fails (response 2)
//   --malformed     answers success with a colour of two numbers
//
// The Response signal goes out before PickColor's own reply, the earliest a
// portal can answer: a client that starts listening only once it has the
// reply never hears it. Prints "ready" once it owns the portal's name, and a
// line for each pick and each answer.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct Answer {
  uint response = 0;
  QVariantMap results;
};

void say(const QString &line) {
  std::printf("%s\n", qPrintable(line));
  std::fflush(stdout);
}

[[noreturn]] void usage(const QString &problem) {
  std::fprintf(stderr,
               "e2e_portal: %s\nusage: e2e_portal [--version N] "
               "(--colour R,G,B | --cancel | --error | --malformed)\n",
               qPrintable(problem));
  std::exit(2);
}

QVariant colourOf(const QList<double> &channels) {
  QDBusArgument colour;
  colour.beginStructure();
  for (double c : channels)
    colour << c;
  colour.endStructure();
  return QVariant::fromValue(colour);
}

class Screenshot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
  Q_PROPERTY(uint version READ version)
public:
  Screenshot(QObject *object, uint version, Answer answer)
      : QDBusAbstractAdaptor(object), version_(version), answer_(std::move(answer)) {}

  uint version() const { return version_; }

public slots:
  QDBusObjectPath PickColor(const QString &parentWindow, const QVariantMap &options,
                            const QDBusMessage &call) {
    QString token = options.value(QStringLiteral("handle_token")).toString();
    if (token.isEmpty()) token = QStringLiteral("t%1").arg(++requests_);
    QString sender = call.service().mid(1);
    sender.replace(u'.', u'_');
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    say(QStringLiteral("PickColor parent=\"%1\" token=%2").arg(parentWindow, token));

    QDBusMessage response = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << answer_.response << answer_.results;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.send(response)) say(QStringLiteral("could not send Response"));
    say(QStringLiteral("Response %1 at %2").arg(answer_.response).arg(path));
    return QDBusObjectPath(path);
  }

private:
  uint version_;
  Answer answer_;
  int requests_ = 0;
};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  uint version = 2;
  std::optional<Answer> answer;
  while (!args.isEmpty()) {
    const QString arg = args.takeFirst();
    if (arg == QLatin1String("--version") && !args.isEmpty()) {
      bool ok = false;
      version = args.takeFirst().toUInt(&ok);
      if (!ok) usage(QStringLiteral("--version takes a number"));
    } else if (arg == QLatin1String("--colour") && !args.isEmpty()) {
      QList<double> channels;
      for (const QString &part : args.takeFirst().split(u',')) {
        bool ok = false;
        channels << part.toDouble(&ok);
        if (!ok) usage(QStringLiteral("--colour takes three numbers"));
      }
      if (channels.size() != 3) usage(QStringLiteral("--colour takes three numbers"));
      answer = Answer{0, {{QStringLiteral("color"), colourOf(channels)}}};
    } else if (arg == QLatin1String("--cancel")) {
      answer = Answer{1, {}};
    } else if (arg == QLatin1String("--error")) {
      answer = Answer{2, {}};
    } else if (arg == QLatin1String("--malformed")) {
      answer = Answer{0, {{QStringLiteral("color"), colourOf({0.5, 0.5})}}};
    } else {
      usage(QStringLiteral("unknown argument %1").arg(arg));
    }
  }
  if (!answer) usage(QStringLiteral("no answer given"));

  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) usage(QStringLiteral("no session bus: ") + bus.lastError().message());
  QObject desktop;
  new Screenshot(&desktop, version, *answer);
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &desktop))
    usage(QStringLiteral("cannot register the portal's object"));
  if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
    usage(QStringLiteral("cannot own org.freedesktop.portal.Desktop: ") +
          bus.lastError().message());
  say(QStringLiteral("ready"));
  return app.exec();
}

#include "portal.moc"
