#pragma once

#include <QString>

// How an upload through a catalogue holder ended once the catalogue took the record. The
// title is published then, whatever happens on this machine afterwards: a local step that
// fails (the box write, the list pass) is told back here rather than thrown, so that the
// caller does not offer a retry that would publish the title twice.
struct PublishOutcome {
    // Empty when every local step succeeded; else what the failing one said.
    QString localFailure;
};
