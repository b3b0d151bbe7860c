/*
 * Gives benchmarks their surroundings and their figures: helper programs, a cloud that lives as
 * long as its object, a catalogue generated once and then reused from disk, and memory and timing
 * numbers. Options parsed from the command line choose a folder, which serving fills through the
 * generator if need be and copies into the cloud's state folder. Setup steps that cannot go on end
 * in the one exception thrown by the failure helper, so a benchmark's main can catch it in one
 * place. The memory readers report trouble by value or stay silent instead.
 */
#include "bench/support/bench_support.h"

#include <time.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/services/box_service.h"
#include "platform/box/box_store.h"

namespace kv::bench {

namespace {

const QString kSourceDir = QStringLiteral(KORVANE_SOURCE_DIR);

}  // namespace

void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // The helper's stderr goes straight through to the terminal, while its stdout is held by the
    // process object and dropped with it.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // The wait is false on a timeout or when the program could not start. The exit status is
    // tested before the code because a crashed program's code means nothing.
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed").arg(program, arguments.join(u' ')));
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds join into one figure: 2 s and 500,000,000 ns give 2000 + 500 = 2500
    // ms. Time the thread spends asleep is not in it.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Cloud::Cloud() {
    if (!state_.isValid()) fail(QStringLiteral("no temporary folder"));
    run(kSourceDir + QStringLiteral("/tools/cloud"),
        {QStringLiteral("start"), QStringLiteral("--state"), state_.path(),
         QStringLiteral("--test")});
    started_ = true;
    QFile file(envPath());
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("the cloud wrote no env file"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Cuts at the first equals sign, so A=b=c gives A the value b=c. Blank lines (-1) and
        // lines without a name (0) are passed over.
        if (equals > 0)
            env_.insert(QString::fromUtf8(line.left(equals)),
                        QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    if (url().isEmpty()) fail(QStringLiteral("no KORVANE_DEVCLOUD_URL"));
}

Cloud::~Cloud() {
    if (!started_) return;
    QProcess::execute(kSourceDir + QStringLiteral("/tools/cloud"),
                      {QStringLiteral("stop"), QStringLiteral("--state"), state_.path()});
}

void Cloud::serve(const CatalogueOptions& options) {
    const QString catalogue = ensureCatalogue(options.folder, options.titles, options.posters);
    // devcloud serves its default namespace's objects from this folder.
    const QString objects = state_.filePath(QStringLiteral("data/objects"));
    // The folder must exist before the copy: cp then puts korvane-public inside it, whereas
    // without it the copy itself would be named objects and lose that level.
    QDir().mkpath(objects);
    run(QStringLiteral("cp"),
        {QStringLiteral("-a"), catalogue + QStringLiteral("/korvane-public"), objects});
}

QString Cloud::envPath() const {
    return state_.filePath(QStringLiteral("env"));
}

void addCatalogueOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("titles"), QStringLiteral("Titles."), QStringLiteral("n"),
                      QStringLiteral("50000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("n"),
                      QStringLiteral("3")});
    parser.addOption(
        {QStringLiteral("catalogue"), QStringLiteral("Catalogue folder."), QStringLiteral("dir")});
}

CatalogueOptions catalogueOptions(const QCommandLineParser& parser) {
    CatalogueOptions out;
    out.titles = parser.value(QStringLiteral("titles")).toInt();
    // Text that is no number reads as 0, so the floor of 1 keeps at least one run to report on.
    out.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    out.folder = parser.isSet(QStringLiteral("catalogue"))
                     ? parser.value(QStringLiteral("catalogue"))
                     : defaultCatalogueFolder(out.titles);
    return out;
}

QString defaultCatalogueFolder(int titles, bool posters) {
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/catalogue-%1%2").arg(titles).arg(posters ? "-posters" : "");
}

QString ensureCatalogue(const QString& folder, int titles, bool posters) {
    const QString manifest = folder + QStringLiteral("/korvane-public/library/version.json");
    // The manifest alone decides: a folder that has one is used as it is, without comparing its
    // titles or posters with those asked for.
    if (!QFileInfo::exists(manifest)) {
        std::printf("generating %d titles%s into %s ...\n", titles, posters ? " with posters" : "",
                    qPrintable(folder));
        std::fflush(stdout);
        // Made beside the folder and moved in when whole: the posters are written after the
        // library, so a run cut short must not leave a manifest that passes for a catalogue.
        const QString partial = folder + QStringLiteral(".partial");
        QDir(partial).removeRecursively();
        QStringList arguments{kSourceDir + QStringLiteral("/tools/devcloud/generate.js"),
                              QStringLiteral("--out"),
                              partial,
                              QStringLiteral("--titles"),
                              QString::number(titles),
                              QStringLiteral("--seed"),
                              QStringLiteral("8")};
        if (posters) arguments.append(QStringLiteral("--posters-only"));
        run(QStringLiteral("node"), arguments);
        // The rename does not replace an existing folder, so one left without a manifest has to go
        // first.
        QDir(folder).removeRecursively();
        if (!QDir().rename(partial, folder)) fail(QStringLiteral("cannot move %1").arg(partial));
    }
    return folder;
}

void putMovies(kv::BoxStore& store, int count,
               const std::function<Movie(int, QRandomGenerator&)>& make) {
    // The fixed seed gives every run the same draws. The generator is shared by all calls of make,
    // so a movie depends on how many numbers the earlier ones drew.
    QRandomGenerator random(42);
    QList<std::pair<kv::BoxKey, Movie>> pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Movie movie = make(i, random);
        pairs.append({movie.id, movie});
    }
    store.openBox<Movie>(QString::fromLatin1(BoxService::kMoviesBox)).putAll(pairs);
}

qint64 statusKb(const QString& pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Matches by prefix, so callers pass the colon too. With "VmRSS:", a line holding 153600
        // kB is cut to "153600 kB" and its first word gives 153600.
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeakMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

// Taken by value, so sorting leaves the caller's list in its order. An empty list gives zeros.
Spread spreadOf(QList<double> values) {
    if (values.isEmpty()) return {};
    std::sort(values.begin(), values.end());
    // With an even count the middle is the upper of the two: 1, 2, 3, 4 gives index 2, so 3.
    return {values.front(), values[values.size() / 2], values.back()};
}

QString describe(const Spread& spread, int decimals) {
    return QStringLiteral("%1 (%2-%3)")
        .arg(spread.median, 0, 'f', decimals)
        .arg(spread.min, 0, 'f', decimals)
        .arg(spread.max, 0, 'f', decimals);
}

}  // namespace kv::bench
