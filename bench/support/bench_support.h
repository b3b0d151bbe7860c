#pragma once

// What several benchmarks share: failing with a message, running a helper program, the
// local cloud for the length of a run, the generated sample catalogue, a box of movies,
// the memory figures of a process and the spread of repeated figures.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "app/models/posters/movie.h"

class QCommandLineParser;
class QRandomGenerator;
namespace kv {
class BoxStore;
}

namespace kv::bench {

[[noreturn]] void fail(const QString& message);

// Runs `program` to its end (at most ten minutes); fails unless it exits with 0.
void run(const QString& program, const QStringList& arguments);

// This thread's CPU time, in ms.
double threadCpuMs();

// The options of a benchmark over the generated catalogue: --titles N (50,000), --runs N
// (3), --catalogue DIR (beside the program, one folder per size). With `posters` the
// catalogue carries its JPEG posters (generate.js --posters-only) in a folder of its own.
struct CatalogueOptions {
    int titles = 50000;
    int runs = 3;
    QString folder;
    bool posters = false;
};
void addCatalogueOptions(QCommandLineParser& parser);
[[nodiscard]] CatalogueOptions catalogueOptions(const QCommandLineParser& parser);

// The local cloud (tools/cloud start --test) for the length of the benchmark.
class Cloud {
public:
    Cloud();
    ~Cloud();
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    // Serves the objects of the generated catalogue `options` name from the default
    // namespace, generating it first when its folder does not hold it yet.
    void serve(const CatalogueOptions& options);
    [[nodiscard]] QString envPath() const;
    // The variables of the env file: the emulators' and devcloud's addresses.
    [[nodiscard]] const QMap<QString, QString>& env() const { return env_; }
    [[nodiscard]] QUrl url() const {
        return QUrl(env_.value(QStringLiteral("KORVANE_DEVCLOUD_URL")));
    }

private:
    QTemporaryDir state_;
    bool started_ = false;
    QMap<QString, QString> env_;
};

// The folder beside the program for a catalogue of `titles`, with or without posters.
[[nodiscard]] QString defaultCatalogueFolder(int titles, bool posters = false);

// The folder of a catalogue of `titles` made by tools/devcloud/generate.js (seed 8), with
// its posters when `posters`; generated into `folder` unless it is already there.
QString ensureCatalogue(const QString& folder, int titles, bool posters = false);

// Writes `count` movies made by `make` into the movies box of `store` in one putAll.
void putMovies(kv::BoxStore& store, int count,
               const std::function<Movie(int, QRandomGenerator&)>& make);

// A field of /proc/<pid>/status in kB ("self" for this process); -1 when unreadable.
qint64 statusKb(const QString& pid, const char* field);

// Makes this process's VmHWM start again from its current resident size.
void resetPeakMemory();

// The least, middle and greatest of repeated figures.
struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread spreadOf(QList<double> values);
// "median (min-max)" with `decimals` places.
QString describe(const Spread& spread, int decimals = 1);

}  // namespace kv::bench
