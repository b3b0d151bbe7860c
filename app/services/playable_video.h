#pragma once

// The check every upload form runs on a picked video before it takes it: a file whose
// duration cannot be read (empty, truncated, not a video at all) would be published as a
// paid title that nobody can play.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

// "This video cannot be played: its duration could not be read."
[[nodiscard]] QString unplayableVideoMessage();

// nullopt when a duration above zero is read from `path` within `limit`; else the refusal
// to show, unplayableVideoMessage(). A probe that runs out of time counts as no duration.
QCoro::Task<std::optional<QString>> checkPlayableVideo(
    QString path, std::chrono::milliseconds limit = std::chrono::seconds(5));
