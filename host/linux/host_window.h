#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <vector>

#include "toolkit/engine/engine_api.h"

namespace kv::host {

// The program's one top-level window. It hosts the engine's view over its whole client
// area and stays hidden until the engine has produced its first frame.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    // `dataFolder` holds the app library; relative to the executable's folder.
    HostWindow(QString dataFolder, std::vector<QByteArray> arguments);
    ~HostWindow() override;

    // Creates the engine and its view, registers the plugins and embeds the view.
    // Origin and size are logical pixels; Qt scales them by the screen's ratio.
    // False when the engine or its view cannot be created.
    [[nodiscard]] bool create(const QString& title, QPoint origin, QSize size);

private:
    static void onFirstFrame(void* self);

    QString dataFolder_;
    std::vector<QByteArray> arguments_;
    KvViewController* controller_ = nullptr;
};

}  // namespace kv::host
