// The wake-up from sleep on a private bus of the test's own, standing for the system bus: logind's
// PrepareForSleep(false) counts, its PrepareForSleep(true) does not, and the same signal from a
// sender that does not own logind's name is ignored.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "shell/linux/qt_resume_watch.h"
#include "support/temp_folder.h"

namespace qvx {
namespace {

void Send(QDBusConnection& bus, bool sleeping) {
  QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                   "PrepareForSleep");
  signal << sleeping;
  ASSERT_TRUE(bus.send(signal));
}

TEST(ResumeWatch, OnlyLogindsWakeUpCounts) {
  const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
  if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon (package dbus)";
  test::TempFolder dir;
  QProcess bus;
  bus.start(daemon, {"--session", "--nofork", "--print-address=1",
                     "--address=unix:dir=" + QString::fromStdString(dir.path())});
  ASSERT_TRUE(bus.waitForStarted(5000));
  QString address;
  for (int i = 0; i < 50 && !address.contains('\n'); ++i) {
    bus.waitForReadyRead(100);
    address += QString::fromUtf8(bus.readAllStandardOutput());
  }
  address = address.trimmed();
  ASSERT_FALSE(address.isEmpty()) << "the bus said no address";
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

  int argc = 1;
  char name[] = "qvx_qt_resume_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    QDBusConnection logind = QDBusConnection::connectToBus(address, "logind");
    QDBusConnection impostor = QDBusConnection::connectToBus(address, "impostor");
    ASSERT_TRUE(logind.isConnected() && impostor.isConnected());
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

    int wakeUps = 0;
    ResumeWatch watch([&wakeUps] { ++wakeUps; });
    ASSERT_TRUE(watch.listening());
    Send(impostor, false);
    Send(logind, true);
    Send(logind, false);
    QElapsedTimer waited;
    waited.start();
    while (wakeUps == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Whatever else was coming has come by then.
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(wakeUps, 1);
  }
  QDBusConnection::disconnectFromBus("logind");
  QDBusConnection::disconnectFromBus("impostor");
  bus.kill();
  bus.waitForFinished(5000);
}

}  // namespace
}  // namespace qvx
