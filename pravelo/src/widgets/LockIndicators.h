#pragma once
// The status bar's keyboard indicators: caps lock, num lock and scroll lock
// ("CAP", "NUM", "SCRL"), drawn plain while the lock is on and greyed while
// it is off. The states come from the X server's keyboard indicators; on a
// display without them (the offscreen platform) every indicator shows off.
//
// The states are read again whenever a key goes down or up in the program
// and when the program becomes active, so a lock toggled elsewhere shows on
// return.
//
// GUI thread only. The widget installs an application event filter for its
// lifetime.

#include <array>

#include <QWidget>

class QLabel;

class LockIndicators : public QWidget {
  Q_OBJECT
 public:
  enum Lock { kCaps, kNum, kScroll };

  explicit LockIndicators(QWidget* parent = nullptr);
  ~LockIndicators() override;

  // Reads the states and redraws.
  void Refresh();
  bool IsOn(Lock lock) const { return m_On[lock]; }
  QLabel* Label(Lock lock) const { return m_Labels[lock]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLabel*, 3> m_Labels{};
  std::array<bool, 3> m_On{};
};

// The three lock states of the X server's keyboard, false for each when
// the platform has no X display.
std::array<bool, 3> ReadLockStates();
