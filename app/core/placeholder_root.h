#pragma once

#include <QWidget>
#include <memory>

// The root view shown until the app's start-up sequence builds the real one.
std::unique_ptr<QWidget> makePlaceholderRoot();
