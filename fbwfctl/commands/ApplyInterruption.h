#pragma once
// Ctrl+C, Ctrl+Break, the console closing, a log-off or a shutdown while apply
// changes the machine. A console program that does nothing is ended on the
// spot, between two changes, and keeps half a document; so while the watch
// lives, an interruption is only noted: apply finishes the change in flight,
// undoes the changes made and reports. For the console closing, a log-off or
// a shutdown, Windows ends the process once the handler returns, so the
// handler waits until the watch ends. A second interruption does not stop
// the undo.
namespace fbwfctl {

class InterruptionWatch {
public:
    InterruptionWatch();
    ~InterruptionWatch();
    InterruptionWatch(const InterruptionWatch&) = delete;
    InterruptionWatch& operator=(const InterruptionWatch&) = delete;

    bool Requested() const;
    // Apply made its last change: an interruption from now on ends the
    // process as it would end any program (with a non-zero exit code).
    // Returns whether one came before.
    bool Settle();
};

} // namespace fbwfctl
