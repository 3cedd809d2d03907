#include "shell/linux/qt_resume_watch.h"

#include <QDBusConnection>

#include <utility>

#include "common/debug_log.h"

namespace qvx {

ResumeWatch::ResumeWatch(std::function<void()> resumed) : resumed_(std::move(resumed)) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  listening_ = bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
}

void ResumeWatch::PrepareForSleep(bool sleeping) {
  QVX_DEBUG_LOG("logind: %s", sleeping ? "going to sleep" : "woken");
  if (!sleeping && resumed_) resumed_();
}

}  // namespace qvx
