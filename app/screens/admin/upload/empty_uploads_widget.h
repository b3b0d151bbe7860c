#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

// What a tab shows instead of cards when its list is empty: a title, a button that starts
// an upload and four feature lines, all worded for `category` ("movies", "series",
// "collections", compared in lower case; anything else gets general texts).
class EmptyUploadsWidget : public QWidget {
    Q_OBJECT
public:
    EmptyUploadsWidget(const QString& category, std::function<void()> onUpload,
                       QWidget* parent = nullptr);

    struct Texts {
        QString title;
        QString button;
        QStringList features;
    };
    [[nodiscard]] static Texts textsFor(const QString& category);
};
