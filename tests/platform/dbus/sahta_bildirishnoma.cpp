// A stand-in desktop notification server for tests: on the bus at argv[1] it takes the name
// org.freedesktop.Notifications and answers every Notify at /org/freedesktop/Notifications with a
// new id, appending "<summary>\t<body>\n" to the file argv[2] (line breaks in either as "\n"). The
// file is made once the name is taken: its existence says the server is ready. Runs until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <cstdio>
#include <string>

namespace {

class Server final : public QDBusVirtualObject {
 public:
  explicit Server(std::FILE* out) : out_(out) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
    if (m.interface() != "org.freedesktop.Notifications") return false;
    if (m.member() == "Notify" && m.arguments().size() == 8) {
      auto line = [](QString s) { return s.replace('\n', "\\n").replace('\t', ' ').toStdString(); };
      const std::string entry = line(m.arguments()[3].toString()) + "\t" + line(m.arguments()[4].toString()) + "\n";
      std::fputs(entry.c_str(), out_);
      std::fflush(out_);
      bus.send(m.createReply(QVariant::fromValue(++id_)));
      return true;
    }
    if (m.member() == "GetCapabilities") {
      bus.send(m.createReply(QStringList{"body"}));
      return true;
    }
    return false;
  }

 private:
  std::FILE* out_;
  uint id_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[1]), "sahta-bildirishnoma");
  if (!bus.isConnected()) return 1;
  const std::string tayyor = std::string(argv[2]) + ".tmp";
  std::FILE* out = std::fopen(tayyor.c_str(), "a");
  if (!out) return 1;
  Server server(out);
  if (!bus.registerVirtualObject("/org/freedesktop/Notifications", &server) ||
      !bus.registerService("org.freedesktop.Notifications"))
    return 1;
  if (std::rename(tayyor.c_str(), argv[2]) != 0) return 1;
  return app.exec();
}
