// The PC woke from sleep: logind's PrepareForSleep(false) on the system bus, through Qt D-Bus. Only
// logind's own signal counts (Qt matches the sender against the owner of its name). Without a
// system bus, or without logind, nothing ever comes.
#pragma once

#include <QObject>

#include <functional>

namespace qvx {

class ResumeWatch final : public QObject {
  Q_OBJECT

 public:
  // `resumed` runs on the UI thread at each wake-up.
  explicit ResumeWatch(std::function<void()> resumed);
  // Whether the signal is being listened for.
  bool listening() const { return listening_; }

 private slots:
  void PrepareForSleep(bool sleeping);

 private:
  std::function<void()> resumed_;
  bool listening_ = false;
};

}  // namespace qvx
